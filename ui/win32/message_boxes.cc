#include "ui/win32/message_boxes.h"

namespace stowfold::win32 {

int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

BoxLook LookOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::kWarning:
            return {CaptionOf(kind), MB_OK | MB_ICONWARNING};
        case MessageKind::kInformation:
            return {CaptionOf(kind), MB_OK | MB_ICONINFORMATION};
        case MessageKind::kError:
            break;
    }
    return {CaptionOf(kind), MB_OK | MB_ICONERROR};
}

BoxLook TopLevelErrorLook() { return {kProgramTitle, MB_OK | MB_ICONERROR}; }

}  // namespace stowfold::win32

/*
 * Maps each kind of message to the caption and system icon of its box.
 */
#include "ui/win32/message_boxes.h"

namespace stowfold::win32 {

BoxLook LookOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::kWarning:
            return {CaptionOf(kind), IDI_WARNING};
        case MessageKind::kInformation:
            return {CaptionOf(kind), IDI_INFORMATION};
        case MessageKind::kError:
            break;
    }
    // Errors end here, as would a value outside the enumeration.
    return {CaptionOf(kind), IDI_ERROR};
}

BoxLook TopLevelErrorLook() { return {kProgramTitle, IDI_ERROR}; }

}  // namespace stowfold::win32

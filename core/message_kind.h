#pragma once

namespace stowfold {

enum class MessageKind { kWarning, kInformation, kError };

// The program's title: the window's caption when idle, and the caption of the
// top-level error box.
inline constexpr char kProgramTitle[] = "Stowfold";

// The caption of a message box of each kind.
constexpr const char* CaptionOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::kWarning:
            return "Warning";
        case MessageKind::kInformation:
            return "Information";
        case MessageKind::kError:
            break;
    }
    return "Error";
}

}  // namespace stowfold

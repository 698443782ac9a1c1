#pragma once

namespace stowfold {

enum class MessageKind { kWarning, kInformation, kError };

}  // namespace stowfold

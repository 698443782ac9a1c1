/*
 * Hands the package headers noted in one pass to a later pass over the same lines. Both passes
 * have to go by rising line number, since Take only moves forward through the entries and their
 * joined keys.
 */
#include "core/header_memo.h"

namespace stowfold {

void HeaderMemo::Note(std::size_t line, std::string_view key,
                      const std::optional<PackageHeader>& header) {
    // A key too long for its size's bits is not noted: its header is read again.
    if (key.size() > UINT32_MAX) return;
    entries_.push_back({line, static_cast<std::uint32_t>(key.size()), header});
    keys_.append(key);
}

std::optional<std::optional<PackageHeader>> HeaderMemo::Take(std::size_t line,
                                                             std::string_view key) {
    while (next_ < entries_.size() && entries_[next_].line < line) {
        // Keys are found by adding up sizes, so a skipped entry's size must be counted too.
        next_key_at_ += entries_[next_].key_size;
        ++next_;
    }
    // An entry of a later line is left in place for that line's own call.
    if (next_ == entries_.size() || entries_[next_].line != line) return std::nullopt;
    const Entry& entry = entries_[next_++];
    const std::string_view noted = std::string_view(keys_).substr(next_key_at_, entry.key_size);
    next_key_at_ += entry.key_size;
    // The entry is used up even when the key differs. An empty outer optional means nothing was
    // found; an empty inner one is a noted result without a header.
    if (noted != key) return std::nullopt;
    return entry.header;
}

}  // namespace stowfold

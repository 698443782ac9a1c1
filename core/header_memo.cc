#include "core/header_memo.h"

namespace stowfold {

void HeaderMemo::Note(std::size_t line, std::string_view key,
                      const std::optional<PackageHeader>& header) {
    entries_.push_back({line, keys_.size(), key.size(), header});
    keys_.append(key);
}

std::optional<std::optional<PackageHeader>> HeaderMemo::Take(std::size_t line,
                                                             std::string_view key) {
    while (next_ < entries_.size() && entries_[next_].line < line) ++next_;
    if (next_ == entries_.size() || entries_[next_].line != line) return std::nullopt;
    const Entry& entry = entries_[next_++];
    if (std::string_view(keys_).substr(entry.key_at, entry.key_size) != key) return std::nullopt;
    return entry.header;
}

}  // namespace stowfold

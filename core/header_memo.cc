#include "core/header_memo.h"

namespace stowfold {

void HeaderMemo::Note(std::size_t line, std::string_view key,
                      const std::optional<PackageHeader>& header) {
    entries_.push_back({line, std::string(key), header});
}

std::optional<std::optional<PackageHeader>> HeaderMemo::Take(std::size_t line,
                                                             std::string_view key) {
    while (!entries_.empty() && entries_.front().line < line) entries_.pop_front();
    if (entries_.empty() || entries_.front().line != line) return std::nullopt;
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    if (entry.key != key) return std::nullopt;
    return entry.header;
}

}  // namespace stowfold

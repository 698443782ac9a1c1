#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/package_header.h"

namespace stowfold {

// The cached packages' headers as one pass over the index read them, in line
// order, so that the next pass over the same lines need not read them
// again. Each is kept with its line's number and key: a line that differs
// in the next pass finds nothing.
class HeaderMemo final {
  public:
    // What reading the header of line `line`'s package (key `key`) gave.
    void Note(std::size_t line, std::string_view key, const std::optional<PackageHeader>& header);
    // The header noted for line `line` with key `key`, if one was; the
    // entries of earlier lines are let go.
    std::optional<std::optional<PackageHeader>> Take(std::size_t line, std::string_view key);

  private:
    struct Entry {
        std::size_t line;
        std::string key;
        std::optional<PackageHeader> header;
    };
    std::deque<Entry> entries_;
};

}  // namespace stowfold

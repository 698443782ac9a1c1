#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // entries of earlier lines are passed over for good.
    std::optional<std::optional<PackageHeader>> Take(std::size_t line, std::string_view key);

  private:
    struct Entry {
        std::size_t line;
        std::uint32_t key_size;
        std::optional<PackageHeader> header;
    };
    // Taken in order, so the entries are read through from the front; the
    // keys share one string, one after another, rather than one allocation
    // each.
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
    std::string keys_;
    // Where the key of entries_[next_] starts in keys_.
    std::size_t next_key_at_ = 0;
};

}  // namespace stowfold

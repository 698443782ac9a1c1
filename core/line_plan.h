#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/package_kind.h"

namespace stowfold {

// What a pass over the index decided for each line before any move, kept so
// that the next pass over the same lines need not decide again: the line is
// kept, dropped, or its package's move is due. One word a line, holding the
// step and a hash of the line, so that a line that differs in the next pass
// finds nothing and is decided afresh.
class LinePlan final {
  public:
    enum class Step : std::uint8_t { kKeep, kDrop, kMove };
    struct Planned {
        Step step;
        PackageKind kind;  // of a move only
    };

    // Notes the step decided for the next line.
    void Note(std::string_view line, Step step, PackageKind kind = PackageKind::kMaps);
    // The step noted for the next line of the next pass, if `line` is the
    // line it was noted for.
    std::optional<Planned> Next(std::string_view line);

  private:
    std::vector<std::uint64_t> words_;
    std::size_t next_ = 0;
};

}  // namespace stowfold

/*
 * Records one pass's decisions in order and replays them to a second pass, which asks once for
 * each line, in the same order.
 */
#include "core/line_plan.h"

#include <functional>

namespace stowfold {

namespace {

// The low bits of a word hold the step and the kind; the rest, the line's hash.
constexpr unsigned kStepBits = 2;
// Three bits fit kind indexes up to 7; a larger one would spill into the hash.
constexpr unsigned kKindBits = 3;
constexpr unsigned kLowBits = kStepBits + kKindBits;
constexpr std::uint64_t kLowMask = (std::uint64_t{1} << kLowBits) - 1;

std::uint64_t HashBitsOf(std::string_view line) {
    return static_cast<std::uint64_t>(std::hash<std::string_view>{}(line)) & ~kLowMask;
}

}  // namespace

void LinePlan::Note(std::string_view line, Step step, PackageKind kind) {
    words_.push_back(HashBitsOf(line) | (static_cast<std::uint64_t>(IndexOf(kind)) << kStepBits) |
                     static_cast<std::uint64_t>(step));
}

std::optional<LinePlan::Planned> LinePlan::Next(std::string_view line) {
    if (next_ == words_.size()) return std::nullopt;
    // The cursor advances even on a mismatch, so a changed line loses only its own step and later
    // lines still match.
    const std::uint64_t word = words_[next_++];
    if ((word & ~kLowMask) != HashBitsOf(line)) return std::nullopt;
    const auto step = static_cast<Step>(word & ((1u << kStepBits) - 1));
    const auto kind = kAllKinds[(word & kLowMask) >> kStepBits];
    return Planned{step, kind};
}

}  // namespace stowfold

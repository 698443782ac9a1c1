#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/locale.h"

namespace stowfold {

// The five kinds, in processing order.
enum class PackageKind { kMaps, kMusic, kSounds, kSystem, kTextures };
inline constexpr std::size_t kKindCount = 5;
inline constexpr std::array<PackageKind, kKindCount> kAllKinds = {
    PackageKind::kMaps, PackageKind::kMusic, PackageKind::kSounds, PackageKind::kSystem,
    PackageKind::kTextures};

// One flag per kind, indexed by the kind's processing order.
using KindSelection = std::array<bool, kKindCount>;

struct KindInfo {
    std::string_view extension;     // lower case, with its dot
    std::string_view check_folder;  // folder name in a check
    std::string_view move_folder;   // folder name in a move
    std::string_view setting;       // setting and flag name
    std::string_view log_label;     // starts every log line about the kind
};

const KindInfo& InfoOf(PackageKind kind);
constexpr std::size_t IndexOf(PackageKind kind) { return static_cast<std::size_t>(kind); }

// The kind whose extension the name ends in, compared without regard to
// case; none for a name that ends in none (the empty name included).
std::optional<PackageKind> KindOfName(std::string_view name, const Locale& locale);
// The same for a name that is already lower-cased.
std::optional<PackageKind> KindOfLoweredName(std::string_view lowered_name);

}  // namespace stowfold

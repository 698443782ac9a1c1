#include "core/package_kind.h"

#include <string>

namespace stowfold {

namespace {

constexpr std::array<KindInfo, kKindCount> kKindTable = {{
    {".unr", "Maps", "maps", "CopyMaps", "Map: "},
    {".umx", "Music", "music", "CopyMusic", "Music: "},
    {".uax", "Sounds", "sounds", "CopySounds", "Sounds: "},
    {".u", "System", "system", "CopySystem", "System: "},
    {".utx", "Textures", "textures", "CopyTextures", "Textures: "},
}};

// The longest extension of the table: only that many trailing bytes matter.
constexpr std::size_t kLongestExtension = 4;

}  // namespace

const KindInfo& InfoOf(PackageKind kind) { return kKindTable[IndexOf(kind)]; }

std::optional<PackageKind> KindOfLoweredName(std::string_view lowered_name) {
    for (PackageKind kind : kAllKinds) {
        if (lowered_name.ends_with(InfoOf(kind).extension)) return kind;
    }
    return std::nullopt;
}

std::optional<PackageKind> KindOfName(std::string_view name, const Locale& locale) {
    // Lower-casing maps each byte on its own, so the tail alone decides.
    const std::size_t tail_length = std::min(name.size(), kLongestExtension);
    std::string tail(name.substr(name.size() - tail_length));
    locale.LowerInPlace(tail);
    return KindOfLoweredName(tail);
}

}  // namespace stowfold

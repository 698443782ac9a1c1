/*
 * Checks how a package's kind is chosen from its file name, and the table of folders, setting
 * names and log labels that belongs to each kind. The first test goes from names to kinds; the
 * second pins the order of kAllKinds and the texts found through InfoOf.
 */
#include "core/package_kind.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace stowfold {
namespace {

// An empty `kind` means that the name belongs to no package kind.
struct NameCase {
    std::string name;
    std::optional<PackageKind> kind;
};

TEST(PackageKindTest, KindOfNameFollowsTheExtensionWithoutRegardToCase) {
    const std::unique_ptr<Locale> locale = MakeHostLocale();
    // Only the last extension counts: a.umx.unr is a map, while DM-Old.unr.bak is nothing. The dot
    // is required, so "u" has no kind though ".u" has one, and a trailing space spoils the match.
    const NameCase cases[] = {
        {"CTF-Face.UNR", PackageKind::kMaps},
        {"Botpack.u", PackageKind::kSystem},
        {"BOTPACK.U", PackageKind::kSystem},
        {"x.u", PackageKind::kSystem},
        {".u", PackageKind::kSystem},
        {"Song.Umx", PackageKind::kMusic},
        {"Voices.uAX", PackageKind::kSounds},
        {"Sky.utx", PackageKind::kTextures},
        {"a.umx.unr", PackageKind::kMaps},
        {"\xC9t\xE9.UTX", PackageKind::kTextures},
        {"abc", std::nullopt},
        {"Readme.txt", std::nullopt},
        {"DM-Old.unr.bak", std::nullopt},
        {"u", std::nullopt},
        {"file.unr ", std::nullopt},
        {"", std::nullopt},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(KindOfName(c.name, *locale), c.kind) << c.name;
    }
}

TEST(PackageKindTest, KindsComeInProcessingOrderWithTheirNames) {
    struct Row {
        PackageKind kind;
        const char* extension;
        const char* check_folder;
        const char* move_folder;
        const char* setting;
        const char* log_label;
    };
    // The rows stand in the order of kAllKinds, and the loop below runs to kKindCount, so a new
    // kind needs its row here at the same position.
    const Row rows[] = {
        {PackageKind::kMaps, ".unr", "Maps", "maps", "CopyMaps", "Map: "},
        {PackageKind::kMusic, ".umx", "Music", "music", "CopyMusic", "Music: "},
        {PackageKind::kSounds, ".uax", "Sounds", "sounds", "CopySounds", "Sounds: "},
        {PackageKind::kSystem, ".u", "System", "system", "CopySystem", "System: "},
        {PackageKind::kTextures, ".utx", "Textures", "textures", "CopyTextures", "Textures: "},
    };
    for (std::size_t i = 0; i < kKindCount; ++i) {
        const Row& row = rows[i];
        // Stops at the first kind out of order, as the rows after it would be compared with the
        // wrong kinds.
        ASSERT_EQ(kAllKinds[i], row.kind);
        EXPECT_EQ(IndexOf(row.kind), i);
        const KindInfo& info = InfoOf(row.kind);
        EXPECT_EQ(info.extension, row.extension);
        EXPECT_EQ(info.check_folder, row.check_folder);
        EXPECT_EQ(info.move_folder, row.move_folder);
        EXPECT_EQ(info.setting, row.setting);
        EXPECT_EQ(info.log_label, row.log_label);
    }
}

}  // namespace
}  // namespace stowfold

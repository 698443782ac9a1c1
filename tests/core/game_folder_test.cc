/*
 * Checks the text rules that lead from a folder typed by the user to the paths and messages of a
 * sweep. The run form is the folder text without its last six characters, the length of "System";
 * the saved form drops one more, the separator, and the shown form puts both back. GamePaths
 * appends names straight to a run form, so the separator at its end has to be there already. The
 * last test covers which keys and names may become part of a path. The folders are only text, and
 * none of them needs to exist.
 */
#include "core/game_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace stowfold {
namespace {

TEST(GameFolderTest, RunFormDropsTheLastSixCharactersWhateverTheyAre) {
    struct Case {
        std::string folder_text;
        std::string run_form;
        std::string saved_form;
    };
    // "c:\Games\UT" has 11 characters, so 5 remain: "c:\Ga", and "c:\G" once saved. "c:\UT" has
    // fewer than six and is kept whole as run form. "System" is used up exactly, and the saved
    // form of an empty text stays empty.
    const Case cases[] = {
        {"c:\\UnrealTournament\\System", "c:\\UnrealTournament\\", "c:\\UnrealTournament"},
        {"d:\\Games\\UT\\system", "d:\\Games\\UT\\", "d:\\Games\\UT"},
        {"/home/p/ut/System", "/home/p/ut/", "/home/p/ut"},
        {"c:\\Games\\UT", "c:\\Ga", "c:\\G"},
        {"c:\\UT", "c:\\UT", "c:\\U"},
        {"System", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunForm(c.folder_text), c.run_form) << c.folder_text;
        // The saved form is made from the run form, not from the folder text, so the two cuts add
        // up.
        EXPECT_EQ(SavedForm(RunForm(c.folder_text)), c.saved_form) << c.folder_text;
    }
}

TEST(GameFolderTest, ShownFormAppendsTheSystemFolder) {
    EXPECT_EQ(ShownForm("c:\\UnrealTournament", '\\'), "c:\\UnrealTournament\\System");
    EXPECT_EQ(ShownForm("/home/p/ut", '/'), "/home/p/ut/System");
    // An empty folder is not treated apart: the separator and "System" are still appended.
    EXPECT_EQ(ShownForm("", '\\'), "\\System");
    // The three forms close a circle, so a saved folder that is shown and read back is saved
    // unchanged.
    EXPECT_EQ(SavedForm(RunForm(ShownForm("c:\\UnrealTournament", '\\'))), "c:\\UnrealTournament");
}

TEST(GameFolderTest, PathsFollowTheRunFormDirectly) {
    // The separator is an argument, so both styles of path are checked on any host.
    const GamePaths windows("c:\\UnrealTournament\\", '\\');
    EXPECT_EQ(windows.GameFolder(), "c:\\UnrealTournament\\");
    // Spelling depends on use: the check for folders says "Textures" and "Cache.ini", while the
    // index is "cache.ini" and packages go to "textures". The exact case is part of what is
    // expected here.
    EXPECT_EQ(windows.KindFolderInCheck(PackageKind::kTextures), "c:\\UnrealTournament\\Textures");
    EXPECT_EQ(windows.IndexInCheck(), "c:\\UnrealTournament\\Cache\\Cache.ini");
    EXPECT_EQ(windows.Index(), "c:\\UnrealTournament\\Cache\\cache.ini");
    EXPECT_EQ(windows.WorkingFile(), "c:\\UnrealTournament\\Cache\\cache.new");
    EXPECT_EQ(windows.CachedPackage("K1"), "c:\\UnrealTournament\\cache\\K1.uxx");
    EXPECT_EQ(windows.Destination(PackageKind::kMaps, "DM-Example.unr"),
              "c:\\UnrealTournament\\maps\\DM-Example.unr");
    EXPECT_EQ(windows.Destination(PackageKind::kTextures, "Sky.utx"),
              "c:\\UnrealTournament\\textures\\Sky.utx");

    const GamePaths posix("/ut/", '/');
    EXPECT_EQ(posix.Index(), "/ut/Cache/cache.ini");
    EXPECT_EQ(posix.CachedPackage("0A1B"), "/ut/cache/0A1B.uxx");
    EXPECT_EQ(posix.Destination(PackageKind::kSystem, "Botpack.u"), "/ut/system/Botpack.u");
    // The forms that reuse a string replace all it held.
    std::string reused = "a longer path that an earlier line left behind";
    posix.CachedPackage("K", reused);
    EXPECT_EQ(reused, "/ut/cache/K.uxx");
    posix.Destination(PackageKind::kMusic, "S.umx", reused);
    EXPECT_EQ(reused, "/ut/music/S.umx");

    // A run form without its trailing separator is used as it is.
    EXPECT_EQ(GamePaths("c:\\UT", '\\').KindFolderInCheck(PackageKind::kMaps), "c:\\UTMaps");
}

TEST(GameFolderTest, MissingFolderLines) {
    const std::string g = "c:\\UnrealTournament\\";
    // The run form is quoted as it stands, even when the cut has left a stump like this one.
    EXPECT_EQ(MissingGameFolderLine("c:\\Ga"), "UT directory not found.(c:\\Ga)");
    EXPECT_EQ(MissingKindFolderLine(PackageKind::kMaps, g),
              "UT maps directory not found.(c:\\UnrealTournament\\Maps)");
    // Only the maps and system folders have wording of their own; music, textures and sounds share
    // the words used for the game folder.
    EXPECT_EQ(MissingKindFolderLine(PackageKind::kMusic, g),
              "UT directory not found.(c:\\UnrealTournament\\Music)");
    EXPECT_EQ(MissingKindFolderLine(PackageKind::kTextures, g),
              "UT directory not found.(c:\\UnrealTournament\\Textures)");
    EXPECT_EQ(MissingKindFolderLine(PackageKind::kSounds, g),
              "UT directory not found.(c:\\UnrealTournament\\Sounds)");
    EXPECT_EQ(MissingKindFolderLine(PackageKind::kSystem, g),
              "UT system directory not found.(c:\\UnrealTournament\\System)");
}

TEST(GameFolderTest, SafePathParts) {
    // A backslash, slash, colon or zero byte is refused wherever it stands, on every host, and so
    // are the names "." and "..". An empty text and "..." are accepted. The length 7 keeps the
    // text from ending at its zero byte, and the two long names put the forbidden byte behind at
    // least 32 plain ones.
    const std::pair<std::string, bool> cases[] = {
        {"DM-Example.unr", true},
        {"", true},
        {".", false},
        {"..", false},
        {"...", true},
        {".uxx", true},
        {"..\\..\\Evil.u", false},
        {"../Evil.u", false},
        {"c:Evil.u", false},
        {std::string("Evil\0.u", 7), false},
        {"\xC9t\xE9 \x80.u", true},
        {"0123456789ABCDEF0123456789abcdef", true},
        {"A-Package-Name-Longer-Than-Words/Evil.u", false},
        {"A-Package-Name-Longer-Than-Words.u:Evil", false},
    };
    for (const auto& [text, safe] : cases) EXPECT_EQ(IsSafePathPart(text), safe) << text;
    // A sweep checks a whole index line at once: found safe, the line's key
    // and name are safe unless one is a dot name.
    for (const auto& [key, key_safe] : cases) {
        for (const auto& [name, name_safe] : cases) {
            const std::string line = key + "=" + name;
            // A line with a forbidden byte tells nothing of its parts one by one, so it is left
            // out. An accepted line can still hide a dot name: ".=DM-Example.unr" passes as a
            // whole though its key is ".", which is why each part goes through IsDotName.
            if (!IsSafePathPart(line)) continue;
            EXPECT_EQ(!IsDotName(key), key_safe) << line;
            EXPECT_EQ(!IsDotName(name), name_safe) << line;
        }
    }
}

}  // namespace
}  // namespace stowfold

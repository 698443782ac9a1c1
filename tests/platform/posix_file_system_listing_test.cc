// The folder listings behind the POSIX file system's case-blind names: the
// compact table itself, the entry types it keeps, and how the file system
// answers from it when the folder changes behind its back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/case_blind_resolver.h"
#include "platform/posix/cp1252_codec.h"
#include "platform/posix/folder_listing.h"
#include "platform/posix/posix_file_system.h"
#include "tests/support/temp_dir.h"

namespace stowfold::posix {
namespace {

namespace fs = std::filesystem;
using stowfold::testing::ReadFileBytes;
using stowfold::testing::TempDir;
using stowfold::testing::WriteFileBytes;

std::optional<std::string> FoundName(const FolderListing& listing, const std::string& name) {
    const auto entry = listing.Find(name);
    if (!entry) return std::nullopt;
    return std::string(entry->name);
}

TEST(FolderListingTest, FindsTheExactNameElseTheFirstVariantInByteOrder) {
    FolderListing listing;
    for (const char* name : {"foo.u", "Foo.u", "FOO.U", "\xC9t\xC9", "bar.u"}) {
        ASSERT_TRUE(listing.Add(name, EntryType::kFile));
    }
    ASSERT_TRUE(listing.Add("Maps", EntryType::kFolder));
    struct Case {
        const char* asked;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {"foo.u", "foo.u"},    {"Foo.u", "Foo.u"},         {"FOO.U", "FOO.U"},
        {"fOo.U", "FOO.U"},    {"\xE9T\xE9", "\xC9t\xC9"}, {"BAR.U", "bar.u"},
        {"foo", std::nullopt}, {"foo.u2", std::nullopt},   {"", std::nullopt},
        {"maps", "Maps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(FoundName(listing, c.asked), c.found);
    }
    EXPECT_EQ(listing.Find("MAPS")->type, EntryType::kFolder);
    EXPECT_EQ(listing.Find("foo.u")->type, EntryType::kFile);
    EXPECT_EQ(listing.size(), 6u);
}

// Names long enough to be hashed eight bytes at a time: only A to Z and the
// code page's capitals fold, so the bytes beside them ("@" and "`", "[" and
// "{") stay apart, and a word with a byte past ASCII folds as well.
TEST(FolderListingTest, LongNamesFoldOnlyTheirCapitals) {
    FolderListing listing;
    const std::vector<std::string> listed = {
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ.utx", "@@@@@@@@[[[[[[[[.u", "\xC9" "COLE-DE-NUIT-\xC9T\xC9.unr",
        "Package-0000000000000001.uxx", "AZAZ@[`{azaz@[`{.u"};
    for (const std::string& name : listed) ASSERT_TRUE(listing.Add(name, EntryType::kFile));
    struct Case {
        const char* asked;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {"abcdefghijklmnopqrstuvwxyz.UTX", listed[0]},
        {"aBcDeFgHiJkLmNoPqRsTuVwXyZ.uTx", listed[0]},
        {"@@@@@@@@[[[[[[[[.U", listed[1]},
        {"````````[[[[[[[[.u", std::nullopt},
        {"@@@@@@@@{{{{{{{{.u", std::nullopt},
        {"\xE9" "cole-de-nuit-\xE9t\xE9.UNR", listed[2]},
        {"PACKAGE-0000000000000001.UXX", listed[3]},
        {"Package-0000000000000002.uxx", std::nullopt},
        {"azaz@[`{AZAZ@[`{.u", listed[4]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(FoundName(listing, c.asked), c.found);
    }
}

TEST(FolderListingTest, AddAndRemoveTouchOnlyTheExactSpelling) {
    FolderListing listing;
    ASSERT_TRUE(listing.Add("DM-Deck.unr", EntryType::kFile));
    ASSERT_TRUE(listing.Add("dm-deck.unr", EntryType::kFile));
    ASSERT_TRUE(listing.Add("DM-Deck.unr", EntryType::kSymlink));  // a new type, not a new name
    EXPECT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing.Find("DM-Deck.unr")->type, EntryType::kSymlink);

    listing.Remove("DM-DECK.UNR");  // no entry of that spelling
    EXPECT_EQ(listing.size(), 2u);
    listing.Remove("DM-Deck.unr");
    EXPECT_EQ(FoundName(listing, "DM-DECK.UNR"), "dm-deck.unr");
    listing.Remove("dm-deck.unr");
    EXPECT_EQ(FoundName(listing, "dm-deck.unr"), std::nullopt);
    EXPECT_EQ(listing.size(), 0u);
}

// A listing built in one step from a folder's reading answers as one made
// name by name, a name read twice included, and keeps doing so as it
// changes afterwards.
TEST(FolderListingTest, ABuiltListingAnswersAsOneAddedNameByName) {
    const auto name_of = [](int number) {
        static const char* const kForms[] = {"K%d.uxx", "k%d.UXX", "\xC9t\xC9%d.u",
                                             "LongerNameOfAPackage-%d.utx"};
        char name[48];
        std::snprintf(name, sizeof name, kForms[number % 4], number / 4);
        return std::string(name);
    };
    constexpr int kNames = 1000;
    FolderListing::Builder builder;
    FolderListing added;
    for (int number = 0; number < kNames; ++number) {
        const EntryType type = number % 3 == 0 ? EntryType::kFolder : EntryType::kFile;
        ASSERT_TRUE(builder.Add(name_of(number), type));
        ASSERT_TRUE(added.Add(name_of(number), type));
    }
    // Read twice, the second time as a link.
    for (int number = 0; number < kNames; number += 50) {
        ASSERT_TRUE(builder.Add(name_of(number), EntryType::kSymlink));
        ASSERT_TRUE(added.Add(name_of(number), EntryType::kSymlink));
    }
    ASSERT_TRUE(builder.Add("", EntryType::kFile));
    FolderListing built = std::move(builder).Build();
    const auto same_answers = [&] {
        ASSERT_EQ(built.size(), added.size());
        for (int number = 0; number < 2 * kNames + 40; ++number) {
            for (std::string asked : {name_of(number), name_of(number) + "x"}) {
                const auto from_built = built.Find(asked);
                const auto from_added = added.Find(asked);
                ASSERT_EQ(from_built.has_value(), from_added.has_value()) << asked;
                if (!from_built) continue;
                EXPECT_EQ(from_built->name, from_added->name) << asked;
                EXPECT_EQ(from_built->type, from_added->type) << asked;
            }
        }
    };
    same_answers();
    for (int number = 0; number < kNames; number += 3) {
        built.Remove(name_of(number));
        added.Remove(name_of(number));
    }
    for (int number = kNames; number < 2 * kNames; ++number) {
        ASSERT_TRUE(built.Add(name_of(number), EntryType::kFile));
        ASSERT_TRUE(added.Add(name_of(number), EntryType::kFile));
    }
    same_answers();
}

// Many additions and removals, checked against a plain map after each round,
// so that the table's growth, its reuse of removed slots and the compaction
// of its names all keep every answer right.
TEST(FolderListingTest, StaysTrueThroughManyAdditionsAndRemovals) {
    FolderListing listing;
    std::map<std::string, EntryType> model;
    const auto name_of = [](int number) {
        // Three spellings of one name, and two of another with accents.
        static const char* const kForms[] = {"Package-%d.u", "PACKAGE-%d.U", "package-%d.u",
                                             "\xC9t\xC9-%d.u", "\xE9T\xE9-%d.u"};
        char name[40];
        std::snprintf(name, sizeof name, kForms[number % 5], number / 5);
        return std::string(name);
    };
    const auto lowered = [](std::string text) {
        LowerCp1252InPlace(text);
        return text;
    };
    const auto check = [&](int up_to) {
        // Each lowered name with its spellings, in byte order.
        std::map<std::string, std::set<std::string>> variants;
        for (const auto& [name, type] : model) variants[lowered(name)].insert(name);
        for (int number = 0; number < up_to; ++number) {
            const std::string asked = name_of(number);
            std::optional<std::string> expected;
            if (model.contains(asked)) {
                expected = asked;
            } else if (const auto found = variants.find(lowered(asked)); found != variants.end()) {
                expected = *found->second.begin();
            }
            ASSERT_EQ(FoundName(listing, asked), expected) << asked;
        }
        ASSERT_EQ(listing.size(), model.size());
    };
    constexpr int kNames = 3000;
    for (int number = 0; number < kNames; ++number) {
        const EntryType type = number % 7 == 0 ? EntryType::kFolder : EntryType::kFile;
        ASSERT_TRUE(listing.Add(name_of(number), type));
        model[name_of(number)] = type;
    }
    check(kNames + 30);
    for (int round = 0; round < 4; ++round) {
        for (int number = round; number < kNames; number += 2) {
            listing.Remove(name_of(number));
            model.erase(name_of(number));
        }
        check(kNames);
        for (int number = round; number < kNames; number += 5) {
            ASSERT_TRUE(listing.Add(name_of(number), EntryType::kSymlink));
            model[name_of(number)] = EntryType::kSymlink;
        }
        check(kNames);
    }
    for (const auto& [name, type] : model) EXPECT_EQ(listing.Find(name)->type, type) << name;
}

TEST(FolderFingerprintsTest, ProveAbsenceInEveryCaseAndCountCaseTwins) {
    FolderFingerprints fingerprints;
    constexpr int kNames = 5000;
    const auto name_of = [](int number) { return "Package-" + std::to_string(number) + ".u"; };
    for (int number = 0; number < kNames; ++number) fingerprints.Add(name_of(number));
    EXPECT_EQ(fingerprints.size(), static_cast<std::size_t>(kNames));
    for (int number = 0; number < kNames; ++number) {
        std::string shouted = name_of(number);
        for (char& byte : shouted) byte = static_cast<char>(std::toupper(byte));
        ASSERT_TRUE(fingerprints.MayHold(shouted)) << shouted;
    }
    for (int number = kNames; number < 2 * kNames; ++number) {
        ASSERT_FALSE(fingerprints.MayHold(name_of(number))) << number;
    }
    for (int number = 0; number < kNames; number += 2) fingerprints.Remove(name_of(number));
    for (int number = 0; number < kNames; ++number) {
        ASSERT_EQ(fingerprints.MayHold(name_of(number)), number % 2 == 1) << number;
    }

    // Case twins are two entries: one of them going leaves the other.
    FolderFingerprints twins;
    twins.Add("\xC9t\xC9.u");
    twins.Add("\xE9t\xE9.u");
    twins.Remove("\xC9T\xC9.U");
    EXPECT_TRUE(twins.MayHold("\xE9t\xE9.u"));
    twins.Remove("\xE9t\xE9.u");
    EXPECT_FALSE(twins.MayHold("\xE9t\xE9.u"));
    EXPECT_EQ(twins.size(), 0u);
}

// A folder of more names than the resolver keeps is held as fingerprints;
// every answer must stay what a listing of names would give.
class ThinnedListingTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kNamesKept = 8;

    void SetUp() override {
        for (int number = 0; number < 30; ++number) {
            WriteFileBytes(Host("Cache/K" + std::to_string(number) + ".uxx"), "cached");
        }
        WriteFileBytes(Host("Cache/Twin.uxx"), "upper");
        WriteFileBytes(Host("Cache/twin.uxx"), "lower");
        fs::create_directories(Host("Cache/Sub"));
    }
    std::string At(const std::string& relative) const { return temp_.text() + relative; }
    fs::path Host(const std::string& relative) const { return temp_.path() / relative; }

    TempDir temp_;
    CaseBlindResolver resolver_{kNamesKept};
};

TEST_F(ThinnedListingTest, FindsExactNamesCaseVariantsAndProvesAbsence) {
    struct Case {
        const char* asked;
        const char* found;  // null when missing
        EntryType type;
    };
    const std::vector<Case> cases = {
        {"Cache/K3.uxx", "K3.uxx", EntryType::kFile},
        {"Cache/Sub", "Sub", EntryType::kFolder},
        {"Cache/Absent.uxx", nullptr, EntryType::kFile},
        {"Cache/k7.UXX", "K7.uxx", EntryType::kFile},  // names read again from here on
        {"Cache/TWIN.UXX", "Twin.uxx", EntryType::kFile},
        {"Cache/twin.uxx", "twin.uxx", EntryType::kFile},
        {"Cache/SUB", "Sub", EntryType::kFolder},
        {"Cache/K99.uxx", nullptr, EntryType::kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const ResolvedPath resolved = resolver_.Resolve(At(c.asked));
        EXPECT_FALSE(resolved.unsure);
        ASSERT_EQ(resolved.found, c.found != nullptr);
        if (c.found == nullptr) continue;
        EXPECT_EQ(resolved.name, c.found);
        EXPECT_EQ(resolved.type, c.type);
    }
}

TEST_F(ThinnedListingTest, NewNamesAreTakenByAnyCaseAndNotesKeepItTrue) {
    const std::string cache = resolver_.Resolve(At("cache/K1.uxx")).folder;
    EXPECT_FALSE(resolver_.ResolveNewName(At("cache/New.uxx")).found);
    EXPECT_TRUE(resolver_.ResolveNewName(At("cache/K2.uxx")).found);

    // Our own moves, as the file system reports them, while only the
    // fingerprints are held.
    ASSERT_TRUE(resolver_.Resolve(At("cache/K4.uxx")).found);
    fs::rename(Host("Cache/K4.uxx"), Host("Cache/Moved.uxx"));
    resolver_.NoteRemoved(cache, "K4.uxx");
    resolver_.NoteCreated(cache, "Moved.uxx", EntryType::kFile);
    EXPECT_FALSE(resolver_.Resolve(At("cache/K4.uxx")).found);
    EXPECT_FALSE(resolver_.ResolveNewName(At("cache/K4.uxx")).found);
    EXPECT_TRUE(resolver_.ResolveNewName(At("cache/Moved.uxx")).found);

    // A name made since, by someone else, in its exact case.
    WriteFileBytes(Host("Cache/Made.uxx"), "made");
    EXPECT_TRUE(resolver_.Resolve(At("cache/Made.uxx")).found);

    // Other cases of those names, answered from the names read again.
    EXPECT_EQ(resolver_.ResolveNewName(At("cache/made.UXX")).name, "Made.uxx");
    EXPECT_EQ(resolver_.ResolveNewName(At("cache/MOVED.UXX")).name, "Moved.uxx");
    EXPECT_EQ(resolver_.ResolveNewName(At("cache/k2.uxx")).name, "K2.uxx");
    EXPECT_FALSE(resolver_.ResolveNewName(At("cache/k4.uxx")).found);

    // A renaming of ours within the case variants read.
    fs::rename(Host("Cache/Moved.uxx"), Host("Cache/MOVED.uxx"));
    resolver_.NoteRemoved(cache, "Moved.uxx");
    resolver_.NoteCreated(cache, "MOVED.uxx", EntryType::kFile);
    EXPECT_EQ(resolver_.ResolveNewName(At("cache/moved.uxx")).name, "MOVED.uxx");
}

// Past a few names asked in cases the disk lacks, the folder keeps all its
// names; the answers stay the same.
TEST_F(ThinnedListingTest, ManyCaseVariantsAskedKeepEveryAnswer) {
    for (int number = 0; number < 30; ++number) {
        const std::string asked = "CACHE/k" + std::to_string(number) + ".UXX";
        const ResolvedPath resolved = resolver_.Resolve(At(asked));
        ASSERT_TRUE(resolved.found) << asked;
        EXPECT_EQ(resolved.name, "K" + std::to_string(number) + ".uxx");
    }
    EXPECT_EQ(resolver_.Resolve(At("cache/TWIN.UXX")).name, "Twin.uxx");
    EXPECT_FALSE(resolver_.Resolve(At("cache/k30.uxx")).found);
}

// A small folder that our own creations grow past the names kept.
TEST_F(ThinnedListingTest, AListingGrownByCreationsStaysTrue) {
    fs::create_directories(Host("Maps"));
    const std::string maps = resolver_.Resolve(At("maps/DM-0.unr")).folder;
    for (int number = 0; number < 20; ++number) {
        const std::string name = "DM-" + std::to_string(number) + ".unr";
        ASSERT_FALSE(resolver_.ResolveNewName(At("maps/" + name)).found) << name;
        WriteFileBytes(Host("Maps/" + name), "map");
        resolver_.NoteCreated(maps, name, EntryType::kFile);
    }
    EXPECT_TRUE(resolver_.ResolveNewName(At("maps/DM-19.unr")).found);
    for (int number = 0; number < 20; ++number) {
        const ResolvedPath taken =
            resolver_.ResolveNewName(At("MAPS/dm-" + std::to_string(number) + ".UNR"));
        ASSERT_TRUE(taken.found) << number;
        EXPECT_EQ(taken.name, "DM-" + std::to_string(number) + ".unr");
    }
    EXPECT_FALSE(resolver_.ResolveNewName(At("maps/DM-20.unr")).found);
}

// Paths are checked for separators to fold eight bytes at a time, so each
// form is tried at every place in a word: folders of one to nine letters
// move it along.
TEST(CaseBlindResolverTest, EverySeparatorFormAnywhereInAPathLandsOnTheSameFile) {
    TempDir temp;
    const auto folder_of = [](int letters) { return std::string(letters, 'd'); };
    for (int letters = 1; letters <= 9; ++letters) {
        WriteFileBytes(temp.path() / folder_of(letters) / "K.uxx", "cached");
    }
    CaseBlindResolver resolver;
    for (int letters = 1; letters <= 9; ++letters) {
        const std::string folder = folder_of(letters);
        const std::string expected = (temp.path() / folder / "K.uxx").string();
        for (const char* separator : {"/", "//", "\\", "/\\", "\\\\", "///"}) {
            for (const char* ending : {"", "/", "\\", "//"}) {
                const std::string asked = temp.text() + folder + separator + "k.UXX" + ending;
                SCOPED_TRACE(asked);
                const ResolvedPath resolved = resolver.Resolve(asked);
                EXPECT_TRUE(resolved.found);
                EXPECT_EQ(resolved.host, expected);
                EXPECT_EQ(resolved.name, "K.uxx");
            }
        }
        // Doubled and backward separators in the folders above too.
        std::string asked = temp.text() + folder + "/K.uxx";
        for (std::size_t at = 1; (at = asked.find('/', at)) != std::string::npos; at += 3) {
            asked.replace(at, 1, "\\/");
        }
        EXPECT_EQ(resolver.Resolve(asked).host, expected) << asked;
    }
}

// A buffer filled again keeps what it can of its last lookup; every
// answer must be what a fresh buffer gets, across folders, names of every
// length, the root, and a resolver that forgot in between.
TEST(CaseBlindResolverTest, ABufferReusedForManyLookupsAnswersAsAFreshOne) {
    TempDir temp;
    WriteFileBytes(temp.path() / "Cache" / "K1.uxx", "cached");
    WriteFileBytes(temp.path() / "Cache" / "LongerName.uxx", "cached");
    WriteFileBytes(temp.path() / "Maps" / "DM-Deck.unr", "installed");
    const std::vector<std::string> asked = {
        "cache/K1.uxx", "cache/longername.UXX", "CACHE/k1.uxx", "maps/dm-deck.unr",
        "cache/Absent.uxx", "Maps/New.unr", "cache/K1.uxx", "", "Cache", "maps/DM-Deck.unr",
    };
    CaseBlindResolver resolver;
    ResolvedPath reused;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& relative : asked) {
            const std::string path = relative.empty() ? "/" : temp.text() + relative;
            SCOPED_TRACE(path);
            resolver.Resolve(path, reused);
            const ResolvedPath fresh = resolver.Resolve(path);
            EXPECT_EQ(reused.host, fresh.host);
            EXPECT_EQ(reused.folder, fresh.folder);
            EXPECT_EQ(reused.name, fresh.name);
            EXPECT_EQ(reused.found, fresh.found);
        }
        resolver.Forget();
    }
}

// The quick answers from a recent folder's listing (an exact file, a new
// name, whether a new name is taken) must be the general lookup's: across
// case variants, folders and links, a folder resolved before whose entry
// the listing no longer holds, and names the disk has that the listing
// lacks.
TEST(CaseBlindResolverTest, QuickAnswersAgreeWithTheGeneralLookup) {
    TempDir temp;
    WriteFileBytes(temp.path() / "Cache" / "K1.uxx", "cached");
    WriteFileBytes(temp.path() / "Cache" / "k2.UXX", "cached");
    WriteFileBytes(temp.path() / "Maps" / "DM-Deck.unr", "installed");
    WriteFileBytes(temp.path() / "Maps" / "Sub" / "Inner.unr", "installed");
    fs::create_directory_symlink(temp.path() / "Maps" / "Sub", temp.path() / "Maps" / "Link");
    const std::vector<std::string> asked = {
        "Cache/K1.uxx",     "Cache/k1.uxx",    "Cache/K2.uxx",    "Cache/Absent.uxx",
        "Maps/DM-Deck.unr", "Maps/dm-deck.UNR", "Maps/New.unr",    "Maps/Sub",
        "Maps/SUB",         "Maps/Link",        "Maps/link",       "Maps/Sub/Inner.unr",
        "Maps/.",           "Maps/..",          "Cache/Late.uxx",
    };
    CaseBlindResolver resolver;
    ResolvedPath reused;
    ResolvedPath scratch;
    for (int round = 0; round < 3; ++round) {
        if (round == 1) {
            // Made behind the listings' back; and the subfolder dropped from
            // its folder's listing, while its resolution is kept.
            WriteFileBytes(temp.path() / "Cache" / "Late.uxx", "cached");
            resolver.NoteRemoved(temp.text() + "Maps", "Sub");
        }
        for (const std::string& relative : asked) {
            const std::string path = temp.text() + relative;
            SCOPED_TRACE(::testing::Message() << "round " << round << ": " << path);
            // A doubled separator is no recent folder's text: the general
            // way answers it.
            std::string general = path;
            general.insert(general.rfind('/'), 1, '/');
            // New names first: a lookup of an existing name that asks the
            // disk lists it again.
            const ResolvedPath general_new = resolver.ResolveNewName(general);
            EXPECT_EQ(resolver.NewNameTaken(path, scratch),
                      general_new.found || general_new.unsure);
            resolver.ResolveNewName(path, reused);
            EXPECT_EQ(reused.host, general_new.host);
            EXPECT_EQ(reused.found, general_new.found);
            EXPECT_EQ(reused.unsure, general_new.unsure);
            const ResolvedPath general_name = resolver.Resolve(general);
            resolver.Resolve(path, reused);
            EXPECT_EQ(reused.host, general_name.host);
            EXPECT_EQ(reused.found, general_name.found);
            EXPECT_EQ(reused.type, general_name.type);
            EXPECT_EQ(reused.unsure, general_name.unsure);
        }
    }
}

// A move told by the listings alone must be what the general lookups of
// its ends tell: a free move only for a file listed under exactly its
// spelling and a name no entry has in any case, both at the same host
// paths; a refused one only where the general target lookup finds a name.
TEST(CaseBlindResolverTest, ListedMoveEndsAgreeWithTheGeneralLookups) {
    using Answer = CaseBlindResolver::MoveAnswer;
    TempDir temp;
    WriteFileBytes(temp.path() / "Cache" / "K1.uxx", "cached");
    WriteFileBytes(temp.path() / "Cache" / "k2.UXX", "cached");
    WriteFileBytes(temp.path() / "Cache" / "Sub" / "Inner.uxx", "cached");
    fs::create_symlink(temp.path() / "Cache" / "K1.uxx", temp.path() / "Cache" / "Link.uxx");
    WriteFileBytes(temp.path() / "Maps" / "DM-Deck.unr", "installed");
    WriteFileBytes(temp.path() / "Music" / "Sub" / "Inner.umx", "installed");
    struct Case {
        const char* from;
        const char* to;
        Answer answer;
    };
    const std::vector<Case> cases = {
        {"Cache/K1.uxx", "Maps/New.unr", Answer::kFree},
        {"Cache/K1.uxx", "Maps/DM-Deck.unr", Answer::kTaken},
        {"Cache/K1.uxx", "Maps/dm-DECK.UNR", Answer::kTaken},
        {"Cache/K1.uxx", "Cache/k1.UXX", Answer::kTaken},
        {"Cache/K1.uxx", "Maps/Late.unr", Answer::kFree},
        {"Cache/K1.uxx", "Cache/New.uxx", Answer::kFree},
        // A folder of Music was resolved, so any name there may be it.
        {"Cache/K1.uxx", "Music/New.umx", Answer::kAsk},
        {"Cache/K1.uxx", "Music/SUB", Answer::kAsk},
        {"Cache/k1.uxx", "Maps/New.unr", Answer::kAsk},
        {"Cache/K2.uxx", "Maps/New.unr", Answer::kAsk},
        {"Cache/Absent.uxx", "Maps/New.unr", Answer::kAsk},
        {"Cache/Late.uxx", "Maps/New.unr", Answer::kAsk},
        {"Cache/Link.uxx", "Maps/New.unr", Answer::kAsk},
        {"Cache/Sub", "Maps/New.unr", Answer::kAsk},
        {"Cache/.", "Maps/New.unr", Answer::kAsk},
        {"Cache/K1.uxx", "Maps/..", Answer::kAsk},
        {"Cache/K1.uxx", "Maps\\New.unr", Answer::kAsk},
        {"Cache/K1.uxx", "Maps/Sub/New.unr", Answer::kAsk},
    };
    CaseBlindResolver resolver;
    ListedMove move;
    for (int round = 0; round < 3; ++round) {
        // The folders are listed and recent, and a folder of Music is
        // resolved; then names are made behind the listings' back.
        resolver.Resolve(temp.text() + "Cache/K1.uxx");
        resolver.ResolveNewName(temp.text() + "Maps/New.unr");
        resolver.ResolveNewName(temp.text() + "Music/New.umx");
        resolver.Resolve(temp.text() + "Music/Sub/Inner.umx");
        // The subfolder dropped from its folder's listing, while its
        // resolution is kept: only that tells its name is taken.
        resolver.NoteRemoved(temp.text() + "Music", "Sub");
        WriteFileBytes(temp.path() / "Cache" / "Late.uxx", "cached");
        WriteFileBytes(temp.path() / "Maps" / "Late.unr", "installed");
        for (const Case& c : cases) {
            const std::string from = temp.text() + c.from;
            const std::string to = temp.text() + c.to;
            SCOPED_TRACE(::testing::Message() << "round " << round << ": " << c.from << " to "
                                              << c.to);
            const Answer answer = resolver.ListedMoveEnds(from, to, move);
            EXPECT_EQ(answer, c.answer);
            if (answer == Answer::kAsk) continue;
            const ResolvedPath source = resolver.Resolve(from);
            const ResolvedPath target = resolver.ResolveNewName(to);
            EXPECT_TRUE(source.found);
            EXPECT_EQ(source.type, EntryType::kFile);
            EXPECT_EQ(target.found || target.unsure, answer == Answer::kTaken);
            if (answer != Answer::kFree) continue;
            EXPECT_EQ(move.source.host, source.host);
            EXPECT_EQ(move.source.name(), source.name);
            EXPECT_EQ(move.target().host, target.host);
            EXPECT_EQ(move.target().name(), target.name);
            const FileAt quick = resolver.PlaceOf(move.target());
            const FileAt general = resolver.PlaceOf(target);
            EXPECT_EQ(quick.folder, general.folder);
            EXPECT_STREQ(quick.name, general.name);
        }
        fs::remove(temp.path() / "Cache" / "Late.uxx");
        fs::remove(temp.path() / "Maps" / "Late.unr");
        resolver.Forget();
    }
}

class PosixListingTest : public ::testing::Test {
  protected:
    std::string At(const std::string& relative) const { return temp_.text() + relative; }
    fs::path Host(const std::string& relative) const { return temp_.path() / relative; }

    TempDir temp_;
    PosixFileSystem files_;
};

TEST_F(PosixListingTest, ExistsFollowsLinksAsStatDoes) {
    fs::create_directories(Host("Game/Maps"));
    WriteFileBytes(Host("Game/Cache/K1.uxx"), "cached");
    fs::create_symlink(Host("Game/Maps"), Host("Game/MapsLink"));
    fs::create_symlink(Host("Game/Cache/K1.uxx"), Host("Game/FileLink"));
    fs::create_symlink(Host("Game/Nowhere"), Host("Game/Dangling"));
    ASSERT_EQ(mkfifo(Host("Game/Pipe").c_str(), 0644), 0);
    struct Case {
        const char* path;
        bool folder;
        bool file;
    };
    const std::vector<Case> cases = {
        {"game/maps", true, false},        {"game/mapslink", true, false},
        {"game/filelink", false, true},    {"game/dangling", false, false},
        {"game/pipe", false, true},        {"game/cache/k1.uxx", false, true},
        {"game/mapslink/x", false, false}, {"game/cache", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files_.FolderExists(At(c.path)), c.folder);
        EXPECT_EQ(files_.FileExists(At(c.path)), c.file);
    }
}

TEST_F(PosixListingTest, ALinkMovesAsItselfAndAFolderNeverMoves) {
    fs::create_directories(Host("Cache/Sub"));
    fs::create_directories(Host("Maps"));
    fs::create_symlink(Host("Cache/Sub"), Host("Cache/SubLink"));
    EXPECT_FALSE(files_.MoveWithoutReplacing(At("cache/sub"), At("maps/Sub")));
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("cache/sublink"), At("maps/Link")));
    EXPECT_TRUE(fs::is_symlink(Host("Maps/Link")));
    EXPECT_TRUE(files_.FolderExists(At("maps/LINK")));
    EXPECT_TRUE(fs::is_directory(Host("Cache/Sub")));
    EXPECT_FALSE(fs::exists(Host("Maps/Sub")));
}

// A listing may be stale about changes made by others during a run; a stale
// answer must cost at most a failed move, never a file.
TEST_F(PosixListingTest, StaleListingsNeverLoseAFile) {
    WriteFileBytes(Host("Cache/K1.uxx"), "one");
    WriteFileBytes(Host("Cache/K2.uxx"), "two");
    fs::create_directories(Host("Maps"));
    ASSERT_TRUE(files_.FileExists(At("cache/k1.uxx")));    // lists Cache
    ASSERT_FALSE(files_.FileExists(At("maps/dm-a.unr")));  // lists Maps

    // The source went away: the move fails and makes nothing.
    fs::remove(Host("Cache/K1.uxx"));
    EXPECT_FALSE(files_.MoveWithoutReplacing(At("cache/k1.uxx"), At("maps/DM-A.unr")));
    EXPECT_FALSE(fs::exists(Host("Maps/DM-A.unr")));

    // The target appeared under the very name: it is not replaced.
    WriteFileBytes(Host("Maps/DM-A.unr"), "installed meanwhile");
    EXPECT_FALSE(files_.MoveWithoutReplacing(At("cache/k2.uxx"), At("maps/DM-A.unr")));
    EXPECT_EQ(ReadFileBytes(Host("Maps/DM-A.unr")), "installed meanwhile");
    EXPECT_EQ(ReadFileBytes(Host("Cache/K2.uxx")), "two");

    // The target's folder went away: the move fails, the source stays.
    fs::rename(Host("Maps"), Host("Elsewhere"));
    EXPECT_FALSE(files_.MoveWithoutReplacing(At("cache/k2.uxx"), At("maps/DM-B.unr")));
    EXPECT_EQ(ReadFileBytes(Host("Cache/K2.uxx")), "two");
}

TEST_F(PosixListingTest, AnExactNameMadeSinceTheListingIsFoundAndThenListed) {
    WriteFileBytes(Host("Cache/K1.uxx"), "cached");
    fs::create_directories(Host("Maps"));
    ASSERT_FALSE(files_.FileExists(At("maps/dm-a.unr")));  // lists Maps
    WriteFileBytes(Host("Maps/Made.unr"), "made meanwhile");
    EXPECT_TRUE(files_.FileExists(At("maps/Made.unr")));
    // Found once, it counts for its case variants too.
    EXPECT_FALSE(files_.MoveWithoutReplacing(At("cache/k1.uxx"), At("maps/MADE.UNR")));
    EXPECT_EQ(ReadFileBytes(Host("Maps/Made.unr")), "made meanwhile");
    EXPECT_EQ(ReadFileBytes(Host("Cache/K1.uxx")), "cached");
}

TEST_F(PosixListingTest, ManyMovesKeepBothFoldersListingsTrue) {
    constexpr int kPackages = 500;
    for (int number = 0; number < kPackages; ++number) {
        WriteFileBytes(Host("Cache/K" + std::to_string(number) + ".uxx"), std::to_string(number));
    }
    fs::create_directories(Host("Maps"));
    WriteFileBytes(Host("Maps/DM-7.unr"), "installed");
    for (int number = 0; number < kPackages; ++number) {
        const std::string key = "cache/k" + std::to_string(number) + ".UXX";
        ASSERT_TRUE(files_.FileExists(At(key)));
        EXPECT_EQ(
            files_.MoveWithoutReplacing(At(key), At("maps/dm-" + std::to_string(number) + ".unr")),
            number != 7);
    }
    for (int number = 0; number < kPackages; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(files_.FileExists(At("CACHE/K" + std::to_string(number) + ".uxx")), number == 7);
        EXPECT_TRUE(files_.FileExists(At("MAPS/DM-" + std::to_string(number) + ".UNR")));
    }
    EXPECT_EQ(ReadFileBytes(Host("Maps/DM-7.unr")), "installed");
    EXPECT_EQ(ReadFileBytes(Host("Maps/dm-499.unr")), "499");
    files_.ForgetCachedListings();
    EXPECT_TRUE(files_.FileExists(At("cache/k7.uxx")));
    EXPECT_FALSE(files_.FileExists(At("cache/k8.uxx")));
}

// Moves of names spelled as the disk has them, as a run makes them: the
// listings follow each one, so a name moved in is taken in every case, a
// key moved away is gone, and a key asked twice is not moved twice.
TEST_F(PosixListingTest, ExactlySpelledMovesKeepTheListingsTrue) {
    constexpr int kPackages = 300;
    for (int number = 0; number < kPackages; ++number) {
        WriteFileBytes(Host("Game/Cache/K" + std::to_string(number) + ".uxx"),
                       std::to_string(number));
    }
    fs::create_directories(Host("Game/Maps"));
    fs::create_directories(Host("Game/Sounds"));
    ASSERT_TRUE(files_.FileExists(At("Game/Cache/K0.uxx")));
    ASSERT_FALSE(files_.NameTaken(At("Game/Maps/DM-0.unr")));
    ASSERT_FALSE(files_.NameTaken(At("Game/Sounds/S-0.uax")));
    for (int number = 0; number < kPackages; ++number) {
        SCOPED_TRACE(number);
        // Every third name is one moved before in another case; every
        // fifth key is asked again once moved.
        const bool twin = number % 3 == 2;
        const std::string name = std::to_string(twin ? number - 2 : number);
        const std::string to = number % 2 == 0 ? "Game/Maps/" + std::string(twin ? "dm-" : "DM-") +
                                                     name + (twin ? ".UNR" : ".unr")
                                               : "Game/Sounds/" + std::string(twin ? "s-" : "S-") +
                                                     name + (twin ? ".UAX" : ".uax");
        const std::string from = "Game/Cache/K" + std::to_string(number) + ".uxx";
        EXPECT_EQ(files_.MoveWithoutReplacing(At(from), At(to)), !twin);
        if (number % 5 == 0 && !twin) {
            EXPECT_FALSE(files_.MoveWithoutReplacing(At(from), At("Game/Maps/Again.unr")));
        }
    }
    for (int number = 0; number < kPackages; ++number) {
        SCOPED_TRACE(number);
        const bool twin = number % 3 == 2;
        const std::string key = "Game/Cache/K" + std::to_string(number) + ".uxx";
        EXPECT_EQ(files_.FilePresenceOf(At(key)), twin ? FilePresence::kPresent
                                                       : FilePresence::kAbsent);
        EXPECT_EQ(fs::exists(Host(key)), twin);
    }
    EXPECT_FALSE(fs::exists(Host("Game/Maps/Again.unr")));
    EXPECT_EQ(ReadFileBytes(Host("Game/Maps/DM-4.unr")), "4");
    EXPECT_EQ(ReadFileBytes(Host("Game/Sounds/S-1.uax")), "1");
    EXPECT_TRUE(files_.NameTaken(At("Game/Sounds/s-1.UAX")));
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("Game/Maps")), fs::directory_iterator()),
              kPackages / 3);
}

}  // namespace
}  // namespace stowfold::posix

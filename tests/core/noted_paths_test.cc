#include "core/noted_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace stowfold {
namespace {

// A source that can build again two in three of the paths it is asked
// about, keeping them in a list; it gives some of them a reference the table
// cannot hold, which it must then note by name. The usual source of an odd
// reference is the one before it.
class ListedPaths final : public NotedPaths::PathSource {
  public:
    std::optional<std::uint32_t> ReferenceOf(std::uint32_t, std::string_view folder,
                                             std::string_view name) override {
        const std::uint32_t asked = asked_++;
        if (asked % 3 == 2) return std::nullopt;
        const auto reference = static_cast<std::uint32_t>(paths_.size());
        paths_.push_back(std::string(folder) + std::string(name));
        return asked % 9 == 4 ? reference | NotedPaths::kMostReferences : reference;
    }
    void PathOf(std::uint32_t reference, std::string& path) override {
        path = paths_.at(reference);
    }
    std::optional<std::uint32_t> UsualSourceOf(std::uint32_t reference) override {
        if (reference % 2 == 0) return std::nullopt;
        return reference - 1;
    }

  private:
    std::uint32_t asked_ = 0;
    std::vector<std::string> paths_;
};

// The table asked by path, each question making its key afresh; with
// `sourced`, it builds paths with a ListedPaths.
class PathTable {
  public:
    explicit PathTable(const Locale& locale, bool sourced = false) : noted_(locale, '/') {
        if (sourced) noted_.BuildPathsWith(source_);
    }

    bool empty() const { return noted_.empty(); }
    std::optional<NotedPaths::Entry> Find(std::string_view path) {
        noted_.KeyOf(path, key_);
        return noted_.Find(key_);
    }
    NotedPaths::Source SetAbsent(std::string_view path) {
        noted_.KeyOf(path, key_);
        return noted_.SetAbsent(key_);
    }
    void SetFile(std::string_view path, NotedPaths::Source source) {
        noted_.KeyOf(path, key_);
        noted_.SetFile(key_, source);
    }
    std::string PathOf(NotedPaths::Source source) const { return noted_.PathOf(source); }

  private:
    ListedPaths source_;
    NotedPaths noted_;
    NotedPaths::Key key_;
};

// Each test runs with paths noted by name alone, and with a source that
// builds some of them again.
class NotedPathsTest : public ::testing::TestWithParam<bool> {
  protected:
    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    PathTable noted_{*locale_, GetParam()};
};

// Entries stay right through many growths of the table, a note replaces the
// one before it at its path, and a moved file keeps its source's spelling.
TEST_P(NotedPathsTest, KeepsEachPathsLastNoteThroughManyGrowths) {
    EXPECT_TRUE(noted_.empty());
    EXPECT_FALSE(noted_.Find("a"));
    for (int i = 0; i < 20'000; ++i) {
        const NotedPaths::Source from = noted_.SetAbsent("From/K" + std::to_string(i));
        noted_.SetFile("to/" + std::to_string(i), from);
    }
    for (int i = 0; i < 20'000; i += 3) noted_.SetAbsent("to/" + std::to_string(i));
    noted_.SetFile("written", NotedPaths::kWritten);
    for (int i = 0; i < 20'000; ++i) {
        const std::optional<NotedPaths::Entry> entry = noted_.Find("to/" + std::to_string(i));
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->present, i % 3 != 0) << i;
        if (entry->present) {
            EXPECT_EQ(noted_.PathOf(entry->source), "From/K" + std::to_string(i));
        }
        EXPECT_FALSE(noted_.Find("from/k" + std::to_string(i))->present) << i;
    }
    const NotedPaths::Entry moved = *noted_.Find("to/1");
    noted_.SetFile("again", moved.source);
    EXPECT_EQ(noted_.PathOf(noted_.Find("again")->source), "From/K1");
    EXPECT_TRUE(noted_.Find("written")->present);
    EXPECT_EQ(noted_.Find("written")->source, NotedPaths::kWritten);
    EXPECT_FALSE(noted_.Find("to/20000"));
    EXPECT_FALSE(noted_.Find(std::string("to/1\0", 5)));
    EXPECT_FALSE(noted_.Find("to1"));
}

// Paths are equal after lower-casing, in the folder as in the name, and in
// any number of folders; a name as long as a block of names is kept whole.
TEST_P(NotedPathsTest, PathsEqualAfterLowerCasingAreOnePath) {
    const NotedPaths::Source source = noted_.SetAbsent("G/Cache/ABC.uxx");
    EXPECT_FALSE(noted_.Find("g/cache/abc.UXX")->present);
    EXPECT_FALSE(noted_.Find("G/Cache/ABC.uxx/"));
    EXPECT_FALSE(noted_.Find("G/Cache\\ABC.uxx"));
    noted_.SetFile("G/MAPS/\xC4rger.unr", source);
    EXPECT_TRUE(noted_.Find("g/maps/\xE4rger.unr")->present);
    for (int i = 0; i < 100; ++i) noted_.SetAbsent("Folder" + std::to_string(i) + "/Name");
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(noted_.Find("folder" + std::to_string(i) + "/name"));
    EXPECT_FALSE(noted_.Find("folder100/name"));
    const std::string long_name(5 << 20, 'N');
    PathTable first_long{*locale_, GetParam()};
    first_long.SetFile("G/a", first_long.SetAbsent("Cache/" + long_name));
    first_long.SetAbsent("G/b");
    EXPECT_EQ(first_long.PathOf(first_long.Find("g/A")->source), "Cache/" + long_name);
    EXPECT_FALSE(first_long.Find("G/B")->present);
    noted_.SetFile("G/" + long_name, noted_.SetAbsent("Cache/" + long_name));
    EXPECT_EQ(noted_.PathOf(noted_.Find("g/" + std::string(5 << 20, 'n'))->source),
              "Cache/" + long_name);
    EXPECT_EQ(noted_.PathOf(noted_.Find("g/maps/\xE4RGER.unr")->source), "G/Cache/ABC.uxx");
}

// Names that start with upper-case hexadecimal digits, as a cache's do, are
// kept as spelt and found in any case, however many digits they start with.
TEST_P(NotedPathsTest, NamesStartingWithDigitsKeepTheirSpelling) {
    const std::vector<std::string> names = {
        "7D0048AFAB056ADD0000000000000019.uxx",
        "7D0048AFAB056ADD000000000000001.uxx",
        "ABCDEF0123456789",
        "ABC",
        "0",
        "",
        "9Fab.uxx",
        "abcDEF.uxx",
        "C0FFEE\xC4.unr",
        "DEAD BEEF.umx",
        "0123456:89ABCDEF",
        "01234567@9ABCDEF",
        "0123456789ABCDEG",
        "/123456789ABCDEF",
        std::string(301, 'F') + ".uxx",
        std::string(20'000, '7'),
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        noted_.SetFile("Maps/" + std::to_string(i), noted_.SetAbsent("G/Cache/" + names[i]));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(noted_.PathOf(noted_.Find("maps/" + std::to_string(i))->source),
                  "G/Cache/" + names[i]);
        EXPECT_FALSE(noted_.Find("g/cache/" + locale_->Lower(names[i]))->present);
        EXPECT_FALSE(noted_.Find("G/Cache/" + names[i] + "~"));
    }
    EXPECT_FALSE(noted_.Find("G/Cache/7D0048AFAB056ADD0000000000000018.uxx"));
    EXPECT_FALSE(noted_.Find("G/Cache/AB"));
}

// A record of its own block, longer than a block however packed, leaves the
// records after it findable.
TEST_P(NotedPathsTest, RecordsAfterOneLongerThanABlockAreKept) {
    const std::string digits(10 << 20, 'A');
    noted_.SetFile("G/long", noted_.SetAbsent("Cache/" + digits));
    for (int i = 0; i < 100; ++i)
        noted_.SetFile("G/" + std::to_string(i), noted_.SetAbsent("C/" + std::to_string(i)));
    EXPECT_EQ(noted_.PathOf(noted_.Find("g/LONG")->source), "Cache/" + digits);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(noted_.PathOf(noted_.Find("g/" + std::to_string(i))->source),
                  "C/" + std::to_string(i));
    }
}

// A key kept from one question to the next answers as a fresh one would,
// though other paths took the slot it was left at, or the table grew, in
// between.
TEST_P(NotedPathsTest, KeptKeysStayRightAsTheTableChanges) {
    ListedPaths source;
    NotedPaths table(*locale_, '/');
    if (GetParam()) table.BuildPathsWith(source);
    NotedPaths::Key fresh;
    const auto note_others = [&](const std::string& folder, int count) {
        for (int i = 0; i < count; ++i) {
            table.KeyOf(folder + std::to_string(i), fresh);
            table.SetFile(fresh, NotedPaths::kWritten);
        }
    };
    const auto others_are_there = [&](const std::string& folder, int count) {
        for (int i = 0; i < count; ++i) {
            table.KeyOf(folder + std::to_string(i), fresh);
            const std::optional<NotedPaths::Entry> entry = table.Find(fresh);
            ASSERT_TRUE(entry && entry->present) << folder << i;
        }
    };
    constexpr int kKept = 2'000;
    note_others("Textures/", 4 * kKept);
    std::vector<NotedPaths::Key> kept(kKept);
    for (int i = 0; i < kKept; ++i) {
        table.KeyOf("Cache/K" + std::to_string(i), kept[i]);
        EXPECT_FALSE(table.Find(kept[i])) << i;
    }
    // Few enough to leave most parts their size: some take the empty slots
    // that the kept keys were left at.
    note_others("Maps/", kKept / 2);
    for (int i = 0; i < kKept; ++i) table.SetAbsent(kept[i]);
    others_are_there("Textures/", 4 * kKept);
    others_are_there("Maps/", kKept / 2);
    // Each kept key asked about just before it notes, some of them just
    // before their part grows.
    for (int i = 0; i < kKept; ++i) {
        for (int other = 4 * i; other < 4 * i + 4; ++other) {
            table.KeyOf("Sounds/" + std::to_string(other), fresh);
            table.SetFile(fresh, NotedPaths::kWritten);
        }
        ASSERT_FALSE(table.Find(kept[i])->present) << i;
        table.SetFile(kept[i], NotedPaths::kWritten);
    }
    for (int i = 0; i < kKept; ++i) {
        table.KeyOf("cache/k" + std::to_string(i), fresh);
        const std::optional<NotedPaths::Entry> entry = table.Find(fresh);
        ASSERT_TRUE(entry && entry->present) << i;
        EXPECT_EQ(entry->source, NotedPaths::kWritten) << i;
    }
    others_are_there("Textures/", 4 * kKept);
    others_are_there("Maps/", kKept / 2);
    others_are_there("Sounds/", 4 * kKept);
}

INSTANTIATE_TEST_SUITE_P(ByNameOrBuiltAgain, NotedPathsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SomeBuiltAgain")
                                               : std::string("ByName");
                         });

}  // namespace
}  // namespace stowfold

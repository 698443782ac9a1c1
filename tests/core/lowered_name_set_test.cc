#include "core/lowered_name_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stowfold {
namespace {

TEST(LoweredNameSetTest, TellsNewTextsFromRepeatsThroughManyGrowths) {
    LoweredNameSet set;
    EXPECT_TRUE(set.Insert(""));
    EXPECT_FALSE(set.Insert(""));
    EXPECT_TRUE(set.Insert(std::string("a\0b", 3)));
    EXPECT_TRUE(set.Insert("a"));
    EXPECT_FALSE(set.Insert(std::string("a\0b", 3)));
    for (int i = 0; i < 50'000; ++i) EXPECT_TRUE(set.Insert("name" + std::to_string(i)));
    for (int i = 0; i < 50'000; i += 7) EXPECT_FALSE(set.Insert("name" + std::to_string(i)));
    EXPECT_TRUE(set.Insert("Name1"));  // texts are compared exactly
    EXPECT_EQ(set.size(), 50'004u);
}

// The count of earlier insertions survives the table's growths, so the
// duplicate search knows a name's second line from its later ones.
TEST(LoweredNameSetTest, CountsEarlierInsertionsThroughManyGrowths) {
    using Earlier = LoweredNameSet::Earlier;
    LoweredNameSet set;
    for (int i = 0; i < 30'000; ++i) {
        ASSERT_EQ(set.InsertCounting(std::to_string(i) + ".u"), Earlier::kNever) << i;
        if (i % 3 == 0) {
            ASSERT_EQ(set.InsertCounting(std::to_string(i) + ".u"), Earlier::kOnce) << i;
        }
    }
    for (int i = 0; i < 30'000; ++i) {
        const Earlier expected = i % 3 == 0 ? Earlier::kMore : Earlier::kOnce;
        EXPECT_EQ(set.InsertCounting(std::to_string(i) + ".u"), expected) << i;
    }
    EXPECT_EQ(set.InsertCounting(std::string(300, 'x')), Earlier::kNever);  // a longer length
    EXPECT_EQ(set.InsertCounting(std::string(300, 'x')), Earlier::kOnce);
    EXPECT_EQ(set.InsertCounting(std::string(299, 'x')), Earlier::kNever);
    const std::string huge(3 << 20, 'h');  // beyond a chunk of the arena
    EXPECT_EQ(set.InsertCounting(huge), Earlier::kNever);
    EXPECT_EQ(set.InsertCounting("after"), Earlier::kNever);
    EXPECT_EQ(set.InsertCounting(huge), Earlier::kOnce);
    EXPECT_EQ(set.InsertCounting("after"), Earlier::kOnce);
    EXPECT_EQ(set.size(), 30'004u);
}

// Texts are stored after the bytes they share with the one before: texts
// that begin alike, that begin the one before or are begun by it, empty ones
// and ones that differ only in their last byte all stay apart, wherever they
// stand in their blocks.
TEST(LoweredNameSetTest, TextsThatShareTheirFirstBytesStayApart) {
    const std::vector<std::string> texts = {"abc",
                                            "ab",
                                            "abcd",
                                            "",
                                            "abd",
                                            "b",
                                            "abcde",
                                            "abcdf",
                                            "a",
                                            "abce",
                                            std::string(2, '\0'),
                                            std::string(1, '\0'),
                                            "package-0001.u",
                                            "package-0002.u",
                                            "package-0001.",
                                            "package-0001.uu",
                                            "Package-0001.u",
                                            "p",
                                            std::string(5000, 'l') + "a",
                                            std::string(5000, 'l') + "b",
                                            std::string(4096, 'l'),
                                            std::string(4097, 'l')};
    LoweredNameSet set;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Each pass puts the texts at other places of their blocks.
            const std::string& text =
                texts[(i * 7 + static_cast<std::size_t>(round)) % texts.size()];
            const LoweredNameSet::Earlier expected = round == 0   ? LoweredNameSet::Earlier::kNever
                                                     : round == 1 ? LoweredNameSet::Earlier::kOnce
                                                                  : LoweredNameSet::Earlier::kMore;
            EXPECT_EQ(set.InsertCounting(text), expected) << round << " \"" << text << "\"";
        }
        if (round == 0) {
            for (int filler = 0; filler < 37; ++filler) set.Insert("abc" + std::to_string(filler));
        }
    }
    EXPECT_EQ(set.size(), texts.size() + 37);
}

// Past about 400,000 texts the table is rebuilt from the stored texts
// rather than from the old table: what each text's count says, and which
// texts are in, survive it.
TEST(LoweredNameSetTest, CountsSurviveTheTableRebuiltFromTheTexts) {
    using Earlier = LoweredNameSet::Earlier;
    LoweredNameSet set;
    const auto text_of = [](int i) { return "maps/dm-" + std::to_string(i) + ".unr"; };
    constexpr int kTexts = 450'000;
    for (int i = 0; i < kTexts; ++i) {
        ASSERT_EQ(set.InsertCounting(text_of(i)), Earlier::kNever) << i;
        if (i % 1000 == 0) {
            ASSERT_EQ(set.InsertCounting(text_of(i)), Earlier::kOnce) << i;
        }
        if (i % 2000 == 0) {
            ASSERT_EQ(set.InsertCounting(text_of(i)), Earlier::kMore) << i;
        }
    }
    for (int i = 0; i < kTexts; i += 250) {
        const Earlier expected = i % 1000 == 0 ? Earlier::kMore : Earlier::kOnce;
        EXPECT_EQ(set.InsertCounting(text_of(i)), expected) << i;
    }
    EXPECT_EQ(set.InsertCounting(text_of(kTexts)), Earlier::kNever);
    EXPECT_EQ(set.size(), static_cast<std::size_t>(kTexts) + 1);
}

}  // namespace
}  // namespace stowfold

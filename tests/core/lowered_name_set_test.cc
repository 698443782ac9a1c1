#include "core/lowered_name_set.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace stowfold

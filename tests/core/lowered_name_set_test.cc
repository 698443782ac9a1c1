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

}  // namespace
}  // namespace stowfold

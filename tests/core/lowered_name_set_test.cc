#include "core/lowered_name_set.h"

#include <gtest/gtest.h>

#include <string>

namespace stowfold {
namespace {

using Sighting = LoweredNameSet::Sighting;

TEST(LoweredNameSetTest, CountsSightingsThroughManyGrowths) {
    LoweredNameSet set;
    EXPECT_EQ(set.Add(""), Sighting::kFirst);
    EXPECT_EQ(set.Add(""), Sighting::kSecond);
    EXPECT_EQ(set.Add(std::string("a\0b", 3)), Sighting::kFirst);
    EXPECT_EQ(set.Add("a"), Sighting::kFirst);
    EXPECT_EQ(set.Add(std::string("a\0b", 3)), Sighting::kSecond);
    EXPECT_EQ(set.Add(""), Sighting::kLater);
    for (int i = 0; i < 50'000; ++i) EXPECT_EQ(set.Add("name" + std::to_string(i)), Sighting::kFirst);
    for (int i = 0; i < 50'000; i += 7) {
        EXPECT_EQ(set.Add("name" + std::to_string(i)), Sighting::kSecond);
    }
    for (int i = 0; i < 50'000; i += 14) {
        EXPECT_EQ(set.Add("name" + std::to_string(i)), Sighting::kLater);
    }
    EXPECT_EQ(set.Add("Name1"), Sighting::kFirst);  // texts are compared exactly
    EXPECT_EQ(set.size(), 50'004u);
}

TEST(LoweredNameSetTest, KeepsTextsOfEveryLengthWhole) {
    // Lengths about the steps of the length's 7-bit groups.
    LoweredNameSet set;
    for (const std::size_t length : {127u, 128u, 129u, 16'383u, 16'384u, 70'000u}) {
        const std::string text(length, 'x');
        EXPECT_EQ(set.Add(text), Sighting::kFirst) << length;
        EXPECT_EQ(set.Add(text), Sighting::kSecond) << length;
    }
    for (const std::size_t length : {127u, 128u, 129u, 16'383u, 16'384u, 70'000u}) {
        EXPECT_EQ(set.Add(std::string(length, 'x')), Sighting::kLater) << length;
    }
    EXPECT_EQ(set.size(), 6u);
}

}  // namespace
}  // namespace stowfold

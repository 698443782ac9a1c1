#include "core/noted_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace stowfold {
namespace {

// Entries stay right through many growths of the table, a note replaces the
// one before it at its key, and a file noted as another's keeps its source.
TEST(NotedPathsTest, KeepsEachKeysLastNoteThroughManyGrowths) {
    NotedPaths noted;
    EXPECT_TRUE(noted.empty());
    EXPECT_EQ(noted.Find("a"), nullptr);
    for (int i = 0; i < 20'000; ++i) {
        noted.SetFile("to/" + std::to_string(i), "from/" + std::to_string(i));
    }
    for (int i = 0; i < 20'000; i += 3) noted.SetAbsent("to/" + std::to_string(i));
    noted.SetFile("written", "");
    for (int i = 0; i < 20'000; ++i) {
        const NotedPaths::Entry* entry = noted.Find("to/" + std::to_string(i));
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->present, i % 3 != 0) << i;
        if (entry->present) {
            EXPECT_EQ(noted.MovedFrom(*entry), "from/" + std::to_string(i));
        }
    }
    const NotedPaths::Entry source = *noted.Find("to/1");
    noted.SetFileAs("again", source);
    EXPECT_EQ(noted.MovedFrom(*noted.Find("again")), "from/1");
    EXPECT_EQ(noted.Find("written")->from_size, 0u);
    EXPECT_TRUE(noted.Find("written")->present);
    EXPECT_EQ(noted.Find("to/20000"), nullptr);
    EXPECT_EQ(noted.Find(std::string("to/1\0", 5)), nullptr);
}

}  // namespace
}  // namespace stowfold

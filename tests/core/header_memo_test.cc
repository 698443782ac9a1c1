#include "core/header_memo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace stowfold {
namespace {

PackageHeader HeaderOf(std::uint16_t version) {
    PackageHeader header;
    header.file_version = version;
    header.guid.words = {version, 1, 2, 3};
    return header;
}

// Headers come back for their own line and key only, entries passed over
// stay behind for good, and a failed read is remembered as one.
TEST(HeaderMemoTest, GivesEachLineItsHeaderWhenItsKeyIsTheSame) {
    HeaderMemo memo;
    memo.Note(2, "K2", HeaderOf(2));
    memo.Note(3, "LongerKey3", std::nullopt);
    memo.Note(5, "", HeaderOf(5));
    memo.Note(6, "K6", HeaderOf(6));
    memo.Note(8, "K8", HeaderOf(8));
    memo.Note(9, "K9", HeaderOf(9));

    EXPECT_FALSE(memo.Take(1, "K2"));
    // Line 2 is passed over; line 3's read failed.
    const std::optional<std::optional<PackageHeader>> failed = memo.Take(3, "LongerKey3");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(*failed);
    EXPECT_FALSE(memo.Take(2, "K2"));
    EXPECT_FALSE(memo.Take(4, "K4"));
    EXPECT_EQ(memo.Take(5, ""), std::optional<std::optional<PackageHeader>>(HeaderOf(5)));
    EXPECT_FALSE(memo.Take(6, "k6"));
    // Lines 6 and 8 are passed over, their keys with them.
    EXPECT_EQ(memo.Take(9, "K9"), std::optional<std::optional<PackageHeader>>(HeaderOf(9)));
    EXPECT_FALSE(memo.Take(10, "K9"));
}

}  // namespace
}  // namespace stowfold

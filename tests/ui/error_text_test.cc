/*
 * Checks which error messages get a full stop added before they are shown.
 */
#include <gtest/gtest.h>

#include "ui/main_form.h"

namespace stowfold {
namespace {

TEST(TopLevelErrorTextTest, AddsAFullStopOnlyAfterCharactersAboveIt) {
    struct Case {
        std::string message;
        std::string shown;
    };
    // The last character decides. '/' is 0x2F, one above the full stop's 0x2E, so it gets one; '-'
    // is 0x2D and does not. The byte 0xE9 lies above it only when compared as unsigned.
    const Case cases[] = {
        {"File not found", "File not found."},
        {"I/O error 112", "I/O error 112."},
        {"Failed to get data for 'X'", "Failed to get data for 'X'"},
        {"x.", "x."},
        {"", ""},
        {"ends in -", "ends in -"},
        {"ends in ,", "ends in ,"},
        {"(ends in )", "(ends in )"},
        {"ends in !", "ends in !"},
        {"ends in a blank ", "ends in a blank "},
        {"ends in /", "ends in /."},
        {"ends in \xE9", "ends in \xE9."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TopLevelErrorText(c.message), c.shown) << "message: " << c.message;
    }
}

}  // namespace
}  // namespace stowfold

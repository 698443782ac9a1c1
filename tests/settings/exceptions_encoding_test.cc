#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/exception_list.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace stowfold {
namespace {

using Names = std::vector<std::string>;

struct SplitCase {
    std::string text;
    Names names;
};

TEST(SplitExceptionsTest, SlashesSeparateNamesAndOnlyATrailingOneAddsNothing) {
    const SplitCase cases[] = {
        {"", {}},
        {"dm-a.unr", {"dm-a.unr"}},
        {"dm-a.unr/Foo.u", {"dm-a.unr", "Foo.u"}},
        {"/a", {"", "a"}},
        {"a//b", {"a", "", "b"}},
        {"a/", {"a"}},
        {"a//", {"a", ""}},
        {"/", {""}},
        {"//", {"", ""}},
        {"a/A/a", {"a", "A", "a"}},  // duplicates are kept: the split does not test
        {std::string("x\xe9/\x01 y", 6), {"x\xe9", "\x01 y"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitExceptions(c.text), c.names) << "text: " << c.text;
    }
}

struct JoinCase {
    Names names;
    std::string text;
};

// A list is joined in its own order, as the same names would be.
TEST(JoinExceptionsTest, NamesJoinedWithOneSlashBetweenNothingEscaped) {
    const JoinCase cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{""}, ""},
        {{"", "a", "b"}, "/a/b"},
        {{"a", "", "b"}, "a//b"},
        {{"", ""}, "/"},
        {{"dir/name.u"}, "dir/name.u"},
    };
    const std::unique_ptr<Locale> locale = MakeHostLocale();
    for (const JoinCase& c : cases) {
        EXPECT_EQ(JoinExceptions(c.names), c.text) << "text: " << c.text;
        ExceptionList list(*locale);
        list.InsertAll(c.names);
        EXPECT_EQ(JoinExceptions(list), JoinExceptions(list.names())) << "text: " << c.text;
    }
}

TEST(ExceptionsEncodingTest, WhatSurvivesASaveAndALoad) {
    // Lists whose names hold no "/" come back whole, the empty name
    // included, unless it stands alone.
    EXPECT_EQ(SplitExceptions(JoinExceptions({"", "a", "b"})), (Names{"", "a", "b"}));
    EXPECT_EQ(SplitExceptions(JoinExceptions({""})), Names{});
    EXPECT_EQ(SplitExceptions(JoinExceptions({"a/b"})), (Names{"a", "b"}));
}

}  // namespace
}  // namespace stowfold

// The locale contract (locale_contract.h), and its instance that every
// host has: the host's own locale.
#include "tests/platform/locale_contract.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace stowfold::testing {
namespace {

TEST_P(LocaleContractTest, LowersLettersOfTheCodePageAndKeepsEverythingElse) {
    struct Case {
        std::string text;
        std::string lowered;
    };
    const std::vector<Case> cases = {
        {"CTF-Face.UNR", "ctf-face.unr"},
        {"AZ az 09 @[`{", "az az 09 @[`{"},
        {"\xC0\xC9\xD6\xD8\xDE", "\xE0\xE9\xF6\xF8\xFE"},  // accented capitals
        {"\xD7\xDF\xE0\xFF", "\xD7\xDF\xE0\xFF"},          // the times sign, sharp s, small
        {"\x8A", "\x9A"},                                  // S with caron
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(locale_->Lower(c.text), c.lowered);
        std::string in_place = c.text;
        locale_->LowerInPlace(in_place);
        EXPECT_EQ(in_place, c.lowered);
    }
}

TEST_P(LocaleContractTest, ComparesWithoutRegardToCase) {
    EXPECT_EQ(locale_->Compare("DM-Deck16.unr", "dm-deck16.UNR"), 0);
    EXPECT_EQ(locale_->Compare("\xC9t\xE9", "\xE9T\xC9"), 0);
    EXPECT_EQ(locale_->Compare("", ""), 0);
}

TEST_P(LocaleContractTest, OrdersAlphabeticallyNotByBytes) {
    // Each text comes before the next one; in byte order some would not
    // (capitals before small letters, accented letters after z).
    const std::vector<std::string> ordered = {
        "",
        "a",
        "Ab",
        "apple",
        "Banana",
        "cherry",
        "\xE9"
        "clair",
        "Eden",
        "zebra",
    };
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(ordered[i] + " / " + ordered[j]);
            const int result = locale_->Compare(ordered[i], ordered[j]);
            const int expected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ((result > 0) - (result < 0), expected);
        }
    }
}

TEST_P(LocaleContractTest, SortKeysOrderAsTheComparisonDoes) {
    // Case variants, accents, ligatures, punctuation, digits, a zero byte,
    // the empty text and a text that begins another.
    const std::vector<std::string> texts = {
        "",
        "a",
        "A",
        "ab",
        "Ab",
        "abc",
        "apple",
        "APPLE",
        "Banana",
        "\xE9"
        "clair",
        "Eclair",
        "\xC9t\xE9",
        "\xE9T\xC9",
        "\xE6ther",
        "Aether",
        "Gro\xDF",
        "Gross",
        "DM-Deck16.unr",
        "dm-deck16.UNR",
        "DMDeck16.unr",
        "Package-0000010.txt",
        "Package-0000009.txt",
        "zebra",
        "~",
        std::string("a\0b", 3),
        std::string("a\1b", 3),
    };
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " / " + b);
            const int compared = locale_->Compare(a, b);
            const int keyed = locale_->SortKey(a).compare(locale_->SortKey(b));
            EXPECT_EQ((keyed > 0) - (keyed < 0), (compared > 0) - (compared < 0));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryHost, LocaleContractTest,
                         ::testing::Values(LocaleSubject{
                             "Host", []() -> std::shared_ptr<Locale> { return MakeHostLocale(); }}),
                         SubjectName());

}  // namespace
}  // namespace stowfold::testing

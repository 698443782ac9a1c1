// The POSIX locale: the whole Windows-1252 lowering table, and the ICU
// collator of the user's locale.
#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <string>

#include "platform/posix/cp1252_locale.h"

namespace stowfold::posix {
namespace {

TEST(Cp1252LocaleTest, LowersExactlyTheCapitalsOfTheCodePage) {
    const Cp1252Locale locale;
    EXPECT_EQ(locale.Lower("\x8A\x8C\x8E\x9F"), "\x9A\x9C\x9E\xFF");
    int changed = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const std::string lowered = locale.Lower(text);
        if (lowered != text) ++changed;
        EXPECT_EQ(locale.Lower(lowered), lowered) << byte;
    }
    EXPECT_EQ(changed, 26 + 30 + 4);  // A-Z, C0-DE but D7, the four of 8A-9F
}

// Sets ICU's default locale for one test, as the environment would.
class DefaultLocale final {
  public:
    explicit DefaultLocale(const char* name) : saved_(uloc_getDefault()) { Set(name); }
    ~DefaultLocale() { Set(saved_.c_str()); }

  private:
    static void Set(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(name, &status);
    }
    std::string saved_;
};

TEST(Cp1252LocaleTest, TheCAndPosixLocalesStillIgnoreCase) {
    // ICU's collation for them orders capitals before every small letter.
    const DefaultLocale posix("en_US_POSIX");
    const Cp1252Locale locale;
    EXPECT_EQ(locale.Compare("apple", "APPLE"), 0);
    EXPECT_LT(locale.Compare("apple", "Banana"), 0);
    EXPECT_LT(locale.Compare("\xE9"
                             "clair",
                             "Eden"),
              0);
}

TEST(Cp1252LocaleTest, FollowsTheRulesOfTheUsersLanguage) {
    // Swedish puts a-diaeresis after z; German puts it with a.
    {
        const DefaultLocale swedish("sv_SE");
        EXPECT_GT(Cp1252Locale().Compare("\xC4ra", "zebra"), 0);
    }
    {
        const DefaultLocale german("de_DE");
        EXPECT_LT(Cp1252Locale().Compare("\xC4ra", "zebra"), 0);
    }
}

TEST(Cp1252LocaleTest, TheByteFallbackOrdersLoweredBytes) {
    EXPECT_EQ(CompareLoweredBytes("Apple", "aPPLE"), 0);
    EXPECT_LT(CompareLoweredBytes("apple", "Banana"), 0);
    EXPECT_LT(CompareLoweredBytes("ab", "ABC"), 0);
    EXPECT_GT(CompareLoweredBytes("\xC9", "z"), 0);
}

}  // namespace
}  // namespace stowfold::posix

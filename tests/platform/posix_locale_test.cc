// The POSIX locale: the whole Windows-1252 lowering table, the ICU collator
// of the user's locale, and the order by the code page's letters that
// stands in when there is no collator.
#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

// Longer texts are lowered eight bytes at a time while the bytes are ASCII:
// every byte value, at every place of texts that have whole words and a
// tail, beside ASCII capitals, high bytes or both, is lowered as alone.
TEST(Cp1252LocaleTest, LowersEveryByteAlikeAtEveryPlaceOfALongerText) {
    const Cp1252Locale locale;
    const std::string fillers[] = {"QZ@[`{", "\xC0\x8A\xD7\xFF", "Az\x80\xDE\x7F"};
    for (const std::string& filler : fillers) {
        for (std::size_t size = 1; size <= 17; ++size) {
            for (std::size_t place = 0; place < size; ++place) {
                for (int byte = 0; byte < 256; ++byte) {
                    std::string text;
                    for (std::size_t i = 0; i < size; ++i) text += filler[i % filler.size()];
                    text[place] = static_cast<char>(byte);
                    std::string expected;
                    for (const char c : text) expected += locale.Lower(std::string(1, c));
                    ASSERT_EQ(locale.Lower(text), expected)
                        << "byte " << byte << " at " << place << " of " << size;
                }
            }
        }
    }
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

TEST(Cp1252LocaleTest, TheCodePageLetterOrderSetsAccentsAsideThenTellsThemApart) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // of a against b
    };
    const Case cases[] = {
        {"\xC9tude", "Ezra", -1},     // E acute with e
        {"\xE6ther", "Aetherz", -1},  // ae ligature as "ae"
        {"Gro\xDFt", "Grossu", -1},   // sharp s as "ss"
        {"\x8Aka", "sl", -1},         // S caron with s
        {"\xDEorn", "Tia", -1},       // thorn as "th"
        {"\x9F", "z", -1},            // Y diaeresis with y
        {"ab", "ABC", -1},
        {"Apple", "aPPLE", 0},
        {"\xC9T\xC9", "\xE9t\xE9", 0},
        // Equal without accents: the lowered bytes decide, so only texts
        // equal after lowering are equal.
        {"e", "\xE9", -1},
        {"\xE6ther", "Aether", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int result = CompareCodePageLetters(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.order);
        const int reverse = CompareCodePageLetters(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
        const int keyed = CodePageLettersSortKey(c.a).compare(CodePageLettersSortKey(c.b));
        EXPECT_EQ((keyed > 0) - (keyed < 0), c.order);
    }
}

int Sign(int value) { return (value > 0) - (value < 0); }

// Every ASCII text of up to two bytes and many of three to six, sorted by
// byte-weight key, stand in the collator's order: each compares with the
// next as their keys do. Control bytes, punctuation, digits and letters of
// both cases all meet.
TEST(Cp1252LocaleTest, ByteWeightKeysOrderAsTheCollatorDoes) {
    for (const char* language :
         {"", "en_US", "de_DE", "sv_SE", "fr_CA", "ja", "en_US@colAlternate=shifted"}) {
        SCOPED_TRACE(std::string("locale ") + language);
        const DefaultLocale chosen(language);
        const Cp1252Locale locale;
        std::vector<std::string> texts{""};
        for (int first = 0; first < 128; ++first) {
            texts.emplace_back(1, static_cast<char>(first));
            for (int second = 0; second < 128; ++second) {
                texts.push_back({static_cast<char>(first), static_cast<char>(second)});
            }
        }
        std::mt19937 random(7);
        for (int i = 0; i < 20'000; ++i) {
            std::string text(3 + random() % 4, ' ');
            for (char& c : text) c = "aAbB0 9-._zZ\x01\x7F"[random() % 15];
            texts.push_back(text);
        }
        struct Keyed {
            std::string key;
            std::string text;
        };
        std::vector<Keyed> keyed;
        for (const std::string& text : texts) {
            std::string key;
            ASSERT_TRUE(locale.ByteWeightKey(text, key)) << text;
            keyed.push_back({key, text});
        }
        std::sort(keyed.begin(), keyed.end(),
                  [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        for (std::size_t i = 0; i + 1 < keyed.size(); ++i) {
            const Keyed& a = keyed[i];
            const Keyed& b = keyed[i + 1];
            ASSERT_EQ(Sign(locale.Compare(a.text, b.text)), Sign(a.key.compare(b.key)))
                << "\"" << a.text << "\" / \"" << b.text << "\"";
        }
    }
}

// A text with a byte beyond ASCII, or any text under a collator that
// tailors ASCII letters (Czech "ch", Danish "aa", Lithuanian "y"), has no
// byte-weight key and goes by the full key.
TEST(Cp1252LocaleTest, ByteWeightKeysOnlyWhereTheyHold) {
    std::string key;
    EXPECT_FALSE(Cp1252Locale().ByteWeightKey("caf\xE9", key));
    EXPECT_FALSE(Cp1252Locale(Cp1252Locale::Order::kCodePageLetters).ByteWeightKey("a", key));
    for (const char* language : {"cs_CZ", "da_DK", "lt_LT"}) {
        const DefaultLocale chosen(language);
        EXPECT_FALSE(Cp1252Locale().ByteWeightKey("chata", key)) << language;
    }
}

}  // namespace
}  // namespace stowfold::posix

#include "platform/posix/cp1252_locale.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/posix/cp1252_codec.h"

namespace stowfold::posix {

void Cp1252Locale::CollatorCloser::operator()(UCollator* collator) const { ucol_close(collator); }

namespace {

// ICU takes lengths as int32_t; longer texts are ordered by the code page.
constexpr auto kMaxLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

UCollator* OpenCollator(const char* locale_name) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale_name, &status);
    if (U_FAILURE(status)) {
        if (collator != nullptr) ucol_close(collator);
        return nullptr;
    }
    return collator;
}

bool IsPosixCollation(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    const char* actual = ucol_getLocaleByType(collator, ULOC_ACTUAL_LOCALE, &status);
    return U_SUCCESS(status) && actual != nullptr && std::strcmp(actual, "en_US_POSIX") == 0;
}

// The letters a byte stands for once case and accents are set aside: one
// or two bytes.
struct BaseLetters {
    char bytes[2];
    unsigned char size;
};

// The small letters of the code page that are not plain a-z, with the
// letters each sorts as.
struct FoldedLetters {
    unsigned char first;
    unsigned char last;
    const char* letters;
};
constexpr FoldedLetters kFoldedLetters[] = {
    {0x83, 0x83, "f"},  {0x9A, 0x9A, "s"}, {0x9C, 0x9C, "oe"}, {0x9E, 0x9E, "z"},
    {0xDF, 0xDF, "ss"}, {0xE0, 0xE5, "a"}, {0xE6, 0xE6, "ae"}, {0xE7, 0xE7, "c"},
    {0xE8, 0xEB, "e"},  {0xEC, 0xEF, "i"}, {0xF0, 0xF0, "d"},  {0xF1, 0xF1, "n"},
    {0xF2, 0xF6, "o"},  {0xF8, 0xF8, "o"}, {0xF9, 0xFC, "u"},  {0xFD, 0xFD, "y"},
    {0xFE, 0xFE, "th"}, {0xFF, 0xFF, "y"},
};

// Each byte's base letters: those of the small letter it lowers to.
constexpr std::array<BaseLetters, 256> MakeBaseLetterTable() {
    std::array<BaseLetters, 256> of_small{};
    for (int byte = 0; byte < 256; ++byte) of_small[byte] = {{static_cast<char>(byte), 0}, 1};
    for (const FoldedLetters& folded : kFoldedLetters) {
        for (int byte = folded.first; byte <= folded.last; ++byte) {
            const bool two = folded.letters[1] != '\0';
            of_small[byte] = {{folded.letters[0], folded.letters[1]},
                              static_cast<unsigned char>(two ? 2 : 1)};
        }
    }
    std::array<BaseLetters, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = of_small[cp1252_detail::kLower[byte]];
    return table;
}

constexpr std::array<BaseLetters, 256> kBaseLetters = MakeBaseLetterTable();

// Walks a text's base letters one byte at a time.
class BaseLetterCursor {
  public:
    explicit BaseLetterCursor(std::string_view text) : text_(text) {}
    // The next base letter's byte, or -1 after the last.
    int Next() {
        if (pending_ == nullptr || pending_ == pending_end_) {
            if (at_ == text_.size()) return -1;
            const BaseLetters& letters = kBaseLetters[static_cast<unsigned char>(text_[at_++])];
            pending_ = letters.bytes;
            pending_end_ = letters.bytes + letters.size;
        }
        return static_cast<unsigned char>(*pending_++);
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    const char* pending_ = nullptr;
    const char* pending_end_ = nullptr;
};

int CompareLoweredBytes(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const auto lower_a = static_cast<unsigned char>(LowerCp1252(a[i]));
        const auto lower_b = static_cast<unsigned char>(LowerCp1252(b[i]));
        if (lower_a != lower_b) return lower_a < lower_b ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// True when every byte is ASCII, the same in Windows-1252 and in UTF-8.
// Eight bytes at a time: a key is made of every name a run adds to the list.
bool IsAscii(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        high |= word;
    }
    for (; at < text.size(); ++at) high |= static_cast<unsigned char>(text[at]);
    return (high & kHighBits) == 0;
}

// True when the collator's tailoring touches an ASCII character or a
// sequence of them (or cannot be read).
bool TailorsAscii(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(collator, &status);
    if (U_FAILURE(status) || tailored == nullptr) {
        if (tailored != nullptr) uset_close(tailored);
        return true;
    }
    bool ascii = false;
    const int32_t items = uset_getItemCount(tailored);
    for (int32_t i = 0; i < items && !ascii; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        std::array<UChar, 64> sequence{};
        UErrorCode item_status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(tailored, i, &start, &end, sequence.data(),
                                            static_cast<int32_t>(sequence.size()), &item_status);
        if (U_FAILURE(item_status)) {
            ascii = true;
        } else if (length == 0) {
            ascii = start < 0x80;
        } else {
            ascii = std::all_of(sequence.begin(), sequence.begin() + length,
                                [](UChar c) { return c < 0x80; });
        }
    }
    uset_close(tailored);
    return ascii;
}

bool IsOn(const UCollator* collator, UColAttribute attribute) {
    UErrorCode status = U_ZERO_ERROR;
    const UColAttributeValue value = ucol_getAttribute(collator, attribute, &status);
    return U_FAILURE(status) || value == UCOL_ON;
}

// A character's key split at the level separator: its primary weights, and
// its secondary ones up to the terminator.
struct LevelWeights {
    std::string primary;
    std::string secondary;
};

// False when the key has another shape than two levels.
bool WeightsOfCharacter(const UCollator* collator, UChar character, LevelWeights& weights) {
    std::array<uint8_t, 64> key{};
    const int32_t size =
        ucol_getSortKey(collator, &character, 1, key.data(), static_cast<int32_t>(key.size()));
    if (size <= 0 || static_cast<std::size_t>(size) > key.size()) return false;
    const std::string bytes(reinterpret_cast<const char*>(key.data()),
                            static_cast<std::size_t>(size) - 1);
    const std::size_t separator = bytes.find('\x01');
    if (separator == std::string::npos || bytes.find('\x01', separator + 1) != std::string::npos) {
        return false;
    }
    weights.primary = bytes.substr(0, separator);
    weights.secondary = bytes.substr(separator + 1);
    return true;
}

}  // namespace

Cp1252Locale::Cp1252Locale(Order order) {
    if (order == Order::kCodePageLetters) return;
    // A null name is ICU's default locale, taken from the environment.
    collator_.reset(OpenCollator(nullptr));
    // The C and POSIX locales name no language; ICU maps them to en_US_POSIX,
    // whose order is that of the code points, capitals first, at every
    // strength. The root order serves them instead, so case stays ignored.
    if (collator_ != nullptr && IsPosixCollation(collator_.get())) {
        collator_.reset(OpenCollator(""));
    }
    if (collator_ != nullptr) ucol_setStrength(collator_.get(), UCOL_SECONDARY);
}

Cp1252Locale::~Cp1252Locale() = default;

void Cp1252Locale::LowerInPlace(std::string& text) const { LowerCp1252InPlace(text); }

int Cp1252Locale::Compare(std::string_view a, std::string_view b) const {
    if (collator_ == nullptr || a.size() > kMaxLength || b.size() > kMaxLength) {
        return CompareCodePageLetters(a, b);
    }
    // ASCII is the same bytes in Windows-1252 and in UTF-8, so most names
    // need no conversion at all.
    if (IsAscii(a) && IsAscii(b)) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(collator_.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size()), &status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    const std::u16string wide_a = Cp1252ToUtf16(a);
    const std::u16string wide_b = Cp1252ToUtf16(b);
    const UCollationResult result =
        ucol_strcoll(collator_.get(), wide_a.data(), static_cast<int32_t>(wide_a.size()),
                     wide_b.data(), static_cast<int32_t>(wide_b.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string Cp1252Locale::SortKey(std::string_view text) const {
    if (collator_ == nullptr || text.size() > kMaxLength) return CodePageLettersSortKey(text);
    const std::u16string wide = Cp1252ToUtf16(text);
    const auto length = static_cast<int32_t>(wide.size());
    // Room for the key of most names, so that ICU is asked once.
    std::string key(wide.size() * 4 + 16, '\0');
    for (;;) {
        const int32_t needed = ucol_getSortKey(
            collator_.get(), wide.data(), length, reinterpret_cast<uint8_t*>(key.data()),
            static_cast<int32_t>(std::min(key.size(), kMaxLength)));
        // ICU gives no key only when it cannot allocate.
        if (needed <= 0) return CodePageLettersSortKey(text);
        const auto size = static_cast<std::size_t>(needed);
        const bool complete = size <= key.size();
        key.resize(size);
        if (complete) return key;
    }
}

// With no contraction, expansion or context among ASCII characters (the root
// order has none, and a tailoring that touches them is refused), each maps
// to one collation element or none, so texts compare as the sequences of
// their primary weights, ignorable ones left out. When every such character
// has the same, common secondary weight, texts equal in those sequences are
// equal at the secondary level too, so the ranks of the primary weights make
// a key of the same order.
const Cp1252Locale::AsciiWeights& Cp1252Locale::Weights() const {
    // Asked once for each key: after the first time, one load.
    if (weights_ready_.load(std::memory_order_acquire)) return weights_;
    std::call_once(weights_made_, [this] {
        const UCollator* collator = collator_.get();
        if (collator == nullptr || TailorsAscii(collator) ||
            IsOn(collator, UCOL_NUMERIC_COLLATION) || IsOn(collator, UCOL_CASE_LEVEL)) {
            return;
        }
        std::array<LevelWeights, 128> of_character;
        for (UChar character = 0; character < 128; ++character) {
            if (!WeightsOfCharacter(collator, character, of_character[character])) return;
        }
        const std::string common = of_character['a'].secondary;
        std::vector<std::string> primaries;
        for (const LevelWeights& weights : of_character) {
            if (weights.primary.empty() && weights.secondary.empty()) continue;
            if (weights.primary.empty() || weights.secondary != common) return;
            primaries.push_back(weights.primary);
        }
        std::sort(primaries.begin(), primaries.end());
        primaries.erase(std::unique(primaries.begin(), primaries.end()), primaries.end());
        for (std::size_t character = 0; character < 128; ++character) {
            const std::string& primary = of_character[character].primary;
            if (primary.empty()) continue;
            const auto rank = std::lower_bound(primaries.begin(), primaries.end(), primary);
            weights_.rank[character] = static_cast<unsigned char>(rank - primaries.begin() + 1);
        }
        weights_.usable = true;
    });
    weights_ready_.store(true, std::memory_order_release);
    return weights_;
}

bool Cp1252Locale::ByteWeightKey(std::string_view text, std::string& key) const {
    const AsciiWeights& weights = Weights();
    if (!weights.usable) return false;
    if (!IsAscii(text)) return false;
    // Written through a pointer into room for every byte, without a branch
    // a byte: a key is made for each name a run adds to the list.
    key.resize(text.size());
    char* out = key.data();
    for (const char c : text) {
        const unsigned char rank = weights.rank[static_cast<unsigned char>(c)];
        *out = static_cast<char>(rank);
        out += rank != 0 ? 1 : 0;
    }
    key.resize(static_cast<std::size_t>(out - key.data()));
    return true;
}

int CompareCodePageLetters(std::string_view a, std::string_view b) {
    BaseLetterCursor letters_a(a);
    BaseLetterCursor letters_b(b);
    for (;;) {
        const int letter_a = letters_a.Next();
        const int letter_b = letters_b.Next();
        if (letter_a != letter_b) return letter_a < letter_b ? -1 : 1;
        if (letter_a < 0) break;
    }
    return CompareLoweredBytes(a, b);
}

std::string CodePageLettersSortKey(std::string_view text) {
    // The base letters with bytes 0 and 1 escaped as 1 1 and 1 2, so that a
    // lone 0 can end them and sort before every letter; then the lowered
    // bytes, which decide between texts equal in their letters.
    std::string key;
    key.reserve(text.size() * 2 + 1);
    BaseLetterCursor letters(text);
    for (int letter = letters.Next(); letter >= 0; letter = letters.Next()) {
        if (letter <= 1) {
            key.push_back('\x01');
            key.push_back(static_cast<char>(letter + 1));
        } else {
            key.push_back(static_cast<char>(letter));
        }
    }
    key.push_back('\0');
    for (const char byte : text) key.push_back(LowerCp1252(byte));
    return key;
}

}  // namespace stowfold::posix

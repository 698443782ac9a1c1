#include "platform/posix/cp1252_locale.h"

#include <unicode/ucol.h>

#include <cstring>
#include <limits>

#include "platform/posix/cp1252_text.h"

namespace stowfold::posix {

void Cp1252Locale::CollatorCloser::operator()(UCollator* collator) const { ucol_close(collator); }

namespace {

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

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

Cp1252Locale::Cp1252Locale() {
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
    constexpr auto kMaxLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    if (collator_ == nullptr || a.size() > kMaxLength || b.size() > kMaxLength) {
        return CompareLoweredBytes(a, b);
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

}  // namespace stowfold::posix

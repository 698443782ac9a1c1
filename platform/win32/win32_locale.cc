#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/platform.h"

namespace stowfold {
namespace {

// The system code page's rules: CharLowerBuffA for lower-casing,
// CompareStringA of the user's locale for the order, LCMapStringA for its
// sort keys.
class Win32Locale final : public Locale {
  public:
    void LowerInPlace(std::string& text) const override {
        // CharLowerBuffA takes a DWORD count: long texts go in pieces.
        constexpr std::size_t kPiece = 1 << 30;
        for (std::size_t start = 0; start < text.size(); start += kPiece) {
            const std::size_t length = std::min(kPiece, text.size() - start);
            CharLowerBuffA(text.data() + start, static_cast<DWORD>(length));
        }
    }

    int Compare(std::string_view a, std::string_view b) const override {
        const int result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                                          ClampedLength(a), b.data(), ClampedLength(b));
        // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN are 1, 2, 3.
        return result == 0 ? 0 : result - CSTR_EQUAL;
    }

    std::string SortKey(std::string_view text) const override {
        // LCMapStringA refuses an empty text; an empty key sorts first, as
        // CompareStringA puts the empty text before every other.
        if (text.empty()) return std::string();
        constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
        const int length = ClampedLength(text);
        // Room for the key of most names, so that the system is asked once;
        // a longer key is measured first.
        std::string key(std::min<std::size_t>(text.size() * 6 + 16, INT_MAX), '\0');
        int written = LCMapStringA(LOCALE_USER_DEFAULT, kFlags, text.data(), length, key.data(),
                                   static_cast<int>(key.size()));
        if (written <= 0) {
            const int needed =
                LCMapStringA(LOCALE_USER_DEFAULT, kFlags, text.data(), length, nullptr, 0);
            if (needed <= 0) return std::string();
            key.assign(static_cast<std::size_t>(needed), '\0');
            written =
                LCMapStringA(LOCALE_USER_DEFAULT, kFlags, text.data(), length, key.data(), needed);
        }
        key.resize(static_cast<std::size_t>(written > 0 ? written : 0));
        return key;
    }

  private:
    static int ClampedLength(std::string_view text) {
        return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    }
};

}  // namespace

std::unique_ptr<Locale> MakeHostLocale() { return std::make_unique<Win32Locale>(); }

}  // namespace stowfold

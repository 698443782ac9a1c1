#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/locale.h"

struct UCollator;

namespace stowfold::posix {

// The locale services on POSIX: lower-casing by the Windows-1252 table, and
// ordering by the ICU collator of the user's locale with case ignored
// (secondary strength).
class Cp1252Locale final : public Locale {
  public:
    // How texts are ordered: by the user's locale, or by the code page's
    // letters alone (CompareCodePageLetters), which is also the order used
    // when no collator can be opened.
    enum class Order { kUsersLocale, kCodePageLetters };

    explicit Cp1252Locale(Order order = Order::kUsersLocale);
    ~Cp1252Locale() override;

    void LowerInPlace(std::string& text) const override;
    int Compare(std::string_view a, std::string_view b) const override;
    std::string SortKey(std::string_view text) const override;
    // For ASCII text, when the collator maps each ASCII character on its own
    // to one weight at most (no contraction among them, no tailoring of
    // them, no numeric ordering or case level): each character's rank among
    // those weights, the ignorable ones left out.
    bool ByteWeightKey(std::string_view text, std::string& key) const override;

  private:
    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };
    // Each ASCII byte's rank among the collator's weights (0: ignorable), or
    // none when the collator cannot be read so; worked out at first use.
    struct AsciiWeights {
        bool usable = false;
        std::array<unsigned char, 128> rank{};
    };
    const AsciiWeights& Weights() const;

    std::unique_ptr<UCollator, CollatorCloser> collator_;
    mutable std::once_flag weights_made_;
    mutable std::atomic<bool> weights_ready_{false};
    mutable AsciiWeights weights_;
};

// Orders two texts by their letters without case or accents ("\xE9" with
// "e", "\xE6" as "ae", "\xDF" as "ss"), then, between texts equal so, by
// their lowered bytes, so that only texts equal after lowering compare
// equal: negative, zero or positive.
int CompareCodePageLetters(std::string_view a, std::string_view b);
// The sort key of that order.
std::string CodePageLettersSortKey(std::string_view text);

}  // namespace stowfold::posix

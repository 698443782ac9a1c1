#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/locale.h"

struct UCollator;

namespace stowfold::posix {

// The locale services on POSIX: lower-casing by the Windows-1252 table, and
// ordering by the ICU collator of the user's locale with case ignored
// (secondary strength). Without a collator, texts are ordered by their
// lowered bytes.
class Cp1252Locale final : public Locale {
  public:
    Cp1252Locale();
    ~Cp1252Locale() override;

    void LowerInPlace(std::string& text) const override;
    int Compare(std::string_view a, std::string_view b) const override;

  private:
    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, CollatorCloser> collator_;
};

// Orders two texts by their bytes after lowering: negative, zero or positive.
int CompareLoweredBytes(std::string_view a, std::string_view b);

}  // namespace stowfold::posix

#pragma once

#include <string>
#include <string_view>

namespace stowfold {

// The system's locale services for single-byte text in the system code page.
class Locale {
public:
    virtual ~Locale() = default;
    // Lower-cases every byte by the code page, accented letters included.
    // Keeps the length and every character in its place.
    virtual void LowerInPlace(std::string& text) const = 0;
    // Orders two texts alphabetically without regard to case, by the rules of
    // the user's locale: negative, zero or positive.
    virtual int Compare(std::string_view a, std::string_view b) const = 0;
    // A key of the text by the same rules: two texts' keys, compared byte by
    // byte as unsigned bytes (a key before every longer key it begins),
    // order them as Compare() does, so that a text compared many times is
    // ordered once.
    virtual std::string SortKey(std::string_view text) const = 0;
    // A shorter key for a text that the rules order by a fixed weight of each
    // byte, into `key`; false for a text that needs SortKey(). These keys
    // order among themselves as Compare() does, but not beside SortKey()'s.
    virtual bool ByteWeightKey(std::string_view text, std::string& key) const {
        static_cast<void>(text);
        static_cast<void>(key);
        return false;
    }

    std::string Lower(std::string_view text) const {
        std::string lowered(text);
        LowerInPlace(lowered);
        return lowered;
    }
};

}  // namespace stowfold

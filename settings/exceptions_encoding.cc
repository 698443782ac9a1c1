/*
 * Encodes a list of names as one text with '/' between them, and decodes it again. Nothing is
 * escaped, so only names without a '/' come back unchanged.
 */
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings.h"

namespace stowfold {

namespace {

// Appends each name after a '/' but the first.
class JoinedNames {
  public:
    void Add(std::string_view name) {
        if (!empty_) text_ += '/';
        empty_ = false;
        text_ += name;
    }
    std::string Take() { return std::move(text_); }

  private:
    std::string text_;
    // A flag of its own, as text_ stays empty after an empty first name: "" then "a" must give
    // "/a", not "a".
    bool empty_ = true;
};

}  // namespace

std::string JoinExceptions(const std::vector<std::string>& names) {
    JoinedNames joined;
    for (const std::string& name : names) joined.Add(name);
    return joined.Take();
}

// The list in its order, its names read in place.
std::string JoinExceptions(const ExceptionList& list) { return list.Joined('/'); }

std::vector<std::string> SplitExceptions(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t slash = text.find('/'); slash != std::string::npos;
         slash = text.find('/', start)) {
        names.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    // "a//b/" gives "a", "" and "b"; an empty text gives no names.
    if (start < text.size()) names.push_back(text.substr(start));
    return names;
}

}  // namespace stowfold

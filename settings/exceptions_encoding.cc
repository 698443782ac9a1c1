#include <string>
#include <vector>

#include "settings/settings.h"

namespace stowfold {

std::string JoinExceptions(const std::vector<std::string>& names) {
    std::size_t size = names.size();
    for (const std::string& name : names) size += name.size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += '/';
        text += names[i];
    }
    return text;
}

std::vector<std::string> SplitExceptions(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t slash = text.find('/'); slash != std::string::npos;
         slash = text.find('/', start)) {
        names.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    if (start < text.size()) names.push_back(text.substr(start));
    return names;
}

}  // namespace stowfold

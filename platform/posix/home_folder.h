#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace stowfold::posix {

// The user's home folder: $HOME, else the password database's entry; empty
// when neither names one.
inline std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// The folder named by the environment variable `variable` when it holds an
// absolute path (a relative one is ignored, like an unset one), else the home
// folder followed by `below_home`; without a trailing "/" (so the root
// folder is the empty text). None when neither is known.
inline std::optional<std::string> XdgFolder(const char* variable, const char* below_home) {
    std::string base;
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        base = value;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return std::nullopt;
        base = home + below_home;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    return base;
}

}  // namespace stowfold::posix

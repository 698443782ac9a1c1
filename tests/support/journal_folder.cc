/*
 * Points one environment variable at a temporary folder on construction and puts the earlier state
 * back on destruction. The variable belongs to the whole process, so nested objects must be
 * destroyed in reverse order of creation, or an outdated value is restored.
 */
#include "tests/support/journal_folder.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace stowfold::testing {

namespace {

#ifdef _WIN32
constexpr const char* kVariable = "LOCALAPPDATA";
constexpr const char* kFolder = "Stowfold";

void SetVariable(const char* value) { SetEnvironmentVariableA(kVariable, value); }
#else
constexpr const char* kVariable = "XDG_STATE_HOME";
constexpr const char* kFolder = "stowfold";

void SetVariable(const char* value) {
    if (value != nullptr) {
        ::setenv(kVariable, value, 1);
    } else {
        ::unsetenv(kVariable);
    }
}
#endif

}  // namespace

ScopedJournalFolder::ScopedJournalFolder() {
    // Copied, because the pointer from getenv may not survive the change below. A variable that
    // was unset leaves saved_ empty, and the destructor then removes it instead of setting it to
    // an empty text.
    if (const char* old = std::getenv(kVariable)) saved_ = old;
    SetVariable(state_home_.path().string().c_str());
}

ScopedJournalFolder::~ScopedJournalFolder() { SetVariable(saved_ ? saved_->c_str() : nullptr); }

std::filesystem::path ScopedJournalFolder::journals() const { return state_home_.path() / kFolder; }

std::string ScopedJournalFolder::ChildEnvironment() const {
    return std::string(kVariable) + "=" + state_home_.path().string();
}

}  // namespace stowfold::testing

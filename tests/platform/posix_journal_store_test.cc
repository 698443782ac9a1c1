// Where the POSIX journal store keeps the journals, and how it resolves a
// folder reached through a link.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace stowfold {
namespace {

using testing::TempDir;

// Sets or unsets one variable for the object's life.
class ScopedVariable {
  public:
    // Keeps the pointer `name`, not a copy, so the name must outlive the object; string literals
    // do. The old value is copied because the text getenv returns may change or go once the
    // variable is set again.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) saved_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        // An empty `saved_` means the variable was absent, which is kept apart from one that was
        // set to an empty text.
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(PosixJournalStoreTest, TheJournalsAreInTheStateFolderOrBelowHome) {
    TempDir home;
    TempDir state;
    ScopedVariable home_variable("HOME", home.path().c_str());
    const auto store = MakeHostJournalStore();
    {
        // The folder is given with a trailing slash, and the expected path still has a single one
        // before "stowfold".
        ScopedVariable state_variable("XDG_STATE_HOME", (state.path().string() + "/").c_str());
        EXPECT_EQ(store->PathOf("a.journal"), state.path().string() + "/stowfold/a.journal");
    }
    // The store made above must give a new answer for each value, so it has to look at the
    // environment at each call and not once when made.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        ScopedVariable state_variable("XDG_STATE_HOME", ignored);
        EXPECT_EQ(store->PathOf("a.journal"),
                  home.path().string() + "/.local/state/stowfold/a.journal");
    }
    // Each pass of the loop put the earlier value back, so the variable is unset again to send the
    // new journal below HOME.
    ScopedVariable state_variable("XDG_STATE_HOME", nullptr);
    auto file = store->CreateJournal("a.journal");
    file->Close();
    struct stat info;
    ASSERT_EQ(stat((home.path() / ".local/state/stowfold").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the journal folder is the user's own";
}

TEST(PosixJournalStoreTest, AFolderReachedThroughALinkResolvesToItsTarget) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "games/UT");
    std::filesystem::create_directory_symlink(dir.path() / "games/UT", dir.path() / "ut-link");
    const auto store = MakeHostJournalStore();
    // The expected path goes through canonical as well, since the temporary folder may itself be
    // reached through a link.
    EXPECT_EQ(store->ResolveFolder(dir.text() + "ut-link"),
              std::filesystem::canonical(dir.path() / "games/UT").string());
    EXPECT_EQ(store->ResolveFolder(dir.text() + "games\\UT\\"),
              store->ResolveFolder(dir.text() + "ut-link"));
}

}  // namespace
}  // namespace stowfold

// A save that dies or fails in mid-step, in a child process, against the
// real store file: what the next start finds.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/exception_list.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/posix/reg_file_store.h"
#include "platform/posix/system_calls.h"
#include "settings/settings.h"
#include "tests/settings/faulty_store.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/temp_dir.h"

namespace stowfold {
namespace {

using testing::DwordValue;
using testing::FaultyStoreFactory;
using testing::kSavedValueNames;
using testing::ReadFileBytes;
using testing::RunForked;
using testing::ScopedUserStore;
using testing::StringValue;

class InterruptedSaveTest : public ::testing::Test {
  protected:
    std::filesystem::path StoreFile() const { return store_.StoreFile(); }

    SaveInputs Inputs(const std::string& run_game_folder) const {
        SaveInputs inputs;
        inputs.boxes = {false, false, false, false, false};
        inputs.save_box = true;
        inputs.run_game_folder = run_game_folder;
        inputs.exceptions = &list_;
        return inputs;
    }

    void SeedAllSeven() {
        for (int i = 0; i < 5; ++i) store_.Seed(DwordValue(kSavedValueNames[i], 1));
        store_.Seed(StringValue("UTDir", "c:\\Old"));
        store_.Seed(StringValue("ExceptionsStr", "old.u"));
    }

    ScopedUserStore store_;
    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    ExceptionList list_{*locale_};
};

// The real calls but one, which fails as a disk in trouble makes it fail.
class OneFailingCall final : public posix::SystemCalls {
  public:
    enum class Call { kSyncFile, kRename };
    explicit OneFailingCall(Call failing) : failing_(failing) {}

    int SyncFile(int fd) override {
        return failing_ == Call::kSyncFile ? EIO : SystemCalls::SyncFile(fd);
    }
    int Rename(const char* from, const char* to) override {
        return failing_ == Call::kRename ? EIO : SystemCalls::Rename(from, to);
    }

  private:
    Call failing_;
};

// The store file of the test's own store, reached through `calls`.
class StoreFileFactory final : public SettingsStoreFactory {
  public:
    StoreFileFactory(std::filesystem::path file, std::shared_ptr<posix::SystemCalls> calls)
        : file_(std::move(file)), calls_(std::move(calls)) {}
    std::unique_ptr<SettingsStore> Create() override {
        return std::make_unique<posix::RegFileStore>(file_.string(), calls_);
    }

  private:
    std::filesystem::path file_;
    std::shared_ptr<posix::SystemCalls> calls_;
};

// The first save of a new user, or a save over a whole store, killed before
// any of its seven writes: the next start loads what was there before.
TEST_F(InterruptedSaveTest, ASaveKilledBetweenItsWritesLeavesAStoreThatLoads) {
    for (const bool first_start : {true, false}) {
        for (int killed_at = 1; killed_at <= 7; ++killed_at) {
            SCOPED_TRACE(::testing::Message() << (first_start ? "first start" : "stored values")
                                              << ", killed at " << kSavedValueNames[killed_at - 1]);
            std::filesystem::remove_all(StoreFile().parent_path());
            if (!first_start) SeedAllSeven();
            const std::string before = first_start ? "" : ReadFileBytes(StoreFile());
            const int status = RunForked([&] {
                FaultyStoreFactory dying(store_.factory());
                dying.ExitAtSetValue(killed_at);
                SettingsFlags flags{first_start, false};
                SaveSettings(dying, Inputs("c:\\New\\"), flags);
            });
            ASSERT_EQ(status, 0);
            if (first_start) {
                EXPECT_FALSE(std::filesystem::exists(StoreFile()));
            } else {
                EXPECT_EQ(ReadFileBytes(StoreFile()), before);
            }

            Settings loaded;
            SettingsFlags flags;
            EXPECT_NO_THROW(LoadSettings(store_.factory(), loaded, flags));
            EXPECT_EQ(flags.settings_missing, first_start);
            EXPECT_EQ(loaded.ut_dir, first_start ? "c:\\UTDir" : "c:\\Old");
        }
    }
}

// A real write failure, from the child's file size limit: UTDir is too long
// to be written, so the five booleans before it are stored and
// ExceptionsStr after it is not written.
TEST_F(InterruptedSaveTest, AWriteTheDiskRefusesKeepsTheValuesBeforeItAndWritesNoneAfter) {
    SeedAllSeven();
    list_.Insert("new.u");
    const std::string long_folder = "c:\\" + std::string(8192, 'x') + "\\";
    const int status = RunForked([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(98);
        SettingsFlags flags{false, true};
        try {
            SaveSettings(store_.factory(), Inputs(long_folder), flags);
        } catch (const SettingsError& error) {
            ::_exit(std::string(error.what()) == "Failed to set data for 'UTDir'" ? 0 : 2);
        }
        ::_exit(3);
    });
    EXPECT_EQ(status, 0) << "2: another message, 3: no error";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(store_.Read(kSavedValueNames[i]), DwordValue(kSavedValueNames[i], 0));
    }
    EXPECT_EQ(store_.Read("UTDir"), StringValue("UTDir", "c:\\Old"));
    EXPECT_EQ(store_.Read("ExceptionsStr"), StringValue("ExceptionsStr", "old.u"));
    for (const auto& entry : std::filesystem::directory_iterator(StoreFile().parent_path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("user.reg.tmp-"))
            << "a temporary file was left";
    }
}

// The store file is written once, when the step closes its key: a failure
// of that write's sync or rename is the save's failure, reported like a
// refused write, with the first value of the step, and the store file is
// the one from before the step.
TEST_F(InterruptedSaveTest, AFailingFinalWriteIsReportedAndLeavesTheOldFile) {
    struct Case {
        const char* name;
        bool first_start;
        bool save_box;
        const char* message;
    };
    const Case cases[] = {
        {"first start", true, false, "Failed to set data for 'CopyMaps'"},
        {"save box checked", false, true, "Failed to set data for 'CopyMaps'"},
        {"only the list changed", false, false, "Failed to set data for 'ExceptionsStr'"},
    };
    list_.Insert("new.u");
    for (const OneFailingCall::Call failing :
         {OneFailingCall::Call::kSyncFile, OneFailingCall::Call::kRename}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << ", failing "
                         << (failing == OneFailingCall::Call::kSyncFile ? "sync" : "rename"));
            std::filesystem::remove_all(StoreFile().parent_path());
            if (!c.first_start) SeedAllSeven();
            const std::string before = c.first_start ? "" : ReadFileBytes(StoreFile());

            StoreFileFactory failing_store(StoreFile(), std::make_shared<OneFailingCall>(failing));
            SaveInputs inputs = Inputs("c:\\New\\");
            inputs.save_box = c.save_box;
            SettingsFlags flags{c.first_start, true};
            try {
                SaveSettings(failing_store, inputs, flags);
                ADD_FAILURE() << "the save was not reported as failed";
            } catch (const SettingsError& error) {
                EXPECT_EQ(std::string(error.what()), c.message);
            }
            EXPECT_FALSE(flags.exceptions_changed);

            if (c.first_start) {
                EXPECT_FALSE(std::filesystem::exists(StoreFile()));
            } else {
                EXPECT_EQ(ReadFileBytes(StoreFile()), before);
            }
            for (const auto& entry :
                 std::filesystem::directory_iterator(StoreFile().parent_path())) {
                EXPECT_FALSE(entry.path().filename().string().starts_with("user.reg.tmp-"))
                    << "a temporary file was left";
            }
        }
    }
}

}  // namespace
}  // namespace stowfold

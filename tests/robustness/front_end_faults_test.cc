// The command-line front end over a file system and a store that fail once:
// every file operation and every store write of a whole run, each at its
// Nth call. An I/O or settings error ends the run with the top-level error
// text and status 3; any other failure is a log line and an outcome; in
// every case no package is lost and the index is whole.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/exit_status.h"
#include "cli/sweep_command.h"
#include "platform/platform.h"
#include "platform/posix/reg_file_format.h"
#include "tests/robustness/large_game.h"
#include "tests/settings/faulty_store.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {
namespace {

constexpr std::size_t kLines = 20;

struct CommandOutput {
    int status = -1;
    std::string out;
    std::string err;
};

// A stream in memory that the command writes to.
class MemoryStream {
  public:
    MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
    ~MemoryStream() {
        if (file_ != nullptr) fclose(file_);
        free(buffer_);
    }
    std::FILE* file() { return file_; }
    std::string Take() {
        fclose(file_);
        file_ = nullptr;
        return std::string(buffer_, size_);
    }

  private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// One game, one store, one run of the command through the wrappers.
class Scene {
  public:
    Scene() : game_(dir_.path(), kLines), real_files_(MakeHostFileSystem()) {
        game_.Write();
        faulty_store_ = std::make_unique<FaultyStoreFactory>(store_.factory());
        auto files = std::make_unique<FaultyFileSystem>(*real_files_);
        faulty_files_ = files.get();
        platform_ =
            Platform{std::move(files), MakeHostLocale(),
                     std::make_unique<ForwardingFactory>(*faulty_store_), MakeHostJournalStore()};
    }

    FaultyFileSystem& files() { return *faulty_files_; }
    FaultyStoreFactory& store() { return *faulty_store_; }
    const LargeGame& game() const { return game_; }
    std::filesystem::path StoreFile() const { return store_.StoreFile(); }

    CommandOutput Run() {
        const auto parsed = ParseSweepArguments(game_.SweepArguments());
        const SweepArguments& arguments = std::get<SweepArguments>(parsed);
        MemoryStream out;
        MemoryStream err;
        CommandOutput output;
        output.status = RunSweepCommand(arguments, platform_, out.file(), err.file());
        output.out = out.Take();
        output.err = err.Take();
        return output;
    }

  private:
    // The platform owns its factory; the scene keeps the faulty one.
    class ForwardingFactory final : public SettingsStoreFactory {
      public:
        explicit ForwardingFactory(SettingsStoreFactory& target) : target_(target) {}
        std::unique_ptr<SettingsStore> Create() override { return target_.Create(); }

      private:
        SettingsStoreFactory& target_;
    };

    TempDir dir_;
    ScopedUserStore store_;
    LargeGame game_;
    std::unique_ptr<FileSystem> real_files_;
    std::unique_ptr<FaultyStoreFactory> faulty_store_;
    FaultyFileSystem* faulty_files_ = nullptr;  // owned by platform_
    Platform platform_;
};

void ExpectNothingLost(const LargeGame& game, const std::string& context) {
    const LargeGame::State state = game.Inspect();
    for (const std::string& problem : state.problems) ADD_FAILURE() << context << ": " << problem;
    EXPECT_EQ(state.both, 0u) << context;
}

void ExpectIndexWhole(const LargeGame& game, const std::string& context) {
    EXPECT_TRUE(game.Inspect().index_is_old || game.IndexMatchesCache().empty())
        << context << ": the index is neither the old one nor the new one";
}

TEST(FrontEndFaultsTest, EveryFileOperationFailingOnce) {
    std::vector<FileOperation> operations;
    std::string whole_out;
    {
        Scene scene;
        const CommandOutput whole = scene.Run();
        ASSERT_EQ(whole.status, kExitDoneWithErrors) << whole.err;
        operations = scene.files().operations();
        whole_out = whole.out;
    }
    ASSERT_GT(operations.size(), 20u);

    std::size_t size_reads_ending_the_run = 0;
    for (std::size_t n = 1; n <= operations.size(); ++n) {
        const FileOperation failing = operations[n - 1];
        const std::string context = "operation " + std::to_string(n) + " " + NameOf(failing);
        const auto reached = operations.begin() + static_cast<std::ptrdiff_t>(n - 1);
        const bool reading =
            std::find(operations.begin(), reached, FileOperation::kOpenReader) != reached;
        Scene scene;
        scene.files().FailAt(n, std::nullopt, "I/O error 28", 28);
        const CommandOutput output = scene.Run();
        if (RaisesIoError(failing)) {
            EXPECT_EQ(output.status, kExitError) << context;
            EXPECT_EQ(output.err, "Stowfold: I/O error 28.\n") << context;
            EXPECT_TRUE(whole_out.starts_with(output.out)) << context << ": " << output.out;
            EXPECT_EQ(output.out.find("\nDone\n"), std::string::npos) << context;
            EXPECT_TRUE(scene.game().Inspect().index_is_old) << context;
            EXPECT_FALSE(std::filesystem::exists(scene.StoreFile())) << context;
        } else if (!reading && (failing == FileOperation::kFolderExists ||
                                failing == FileOperation::kFileExists)) {
            // A check of the folders that fails stops the run before it starts.
            EXPECT_EQ(output.status, kExitNotStarted) << context;
            EXPECT_EQ(output.err, "Error: Job could not be started. See Log for Errors.\n");
            EXPECT_TRUE(scene.game().Inspect().index_is_old) << context;
        } else if (failing == FileOperation::kFilePresence) {
            // A package test that cannot answer counts as present: its line
            // stays, whether the package is there or not, and a move of a
            // package that is not there fails like any other.
            EXPECT_EQ(output.status, kExitDoneWithErrors) << context << ": " << output.err;
            EXPECT_EQ(scene.game().OrphanedLines(), std::vector<std::string>{}) << context;
        } else if (failing == FileOperation::kFileSize) {
            // The journal cannot list a package whose size is unknown: the
            // run ends before it moves anything. A size read for a package
            // whose move then fails anyway is not needed: the run goes on
            // as it does without the fault.
            if (output.status == kExitError) {
                ++size_reads_ending_the_run;
                EXPECT_TRUE(output.err.starts_with("Stowfold: The size of ")) << context;
                EXPECT_TRUE(scene.game().Inspect().index_is_old) << context;
                EXPECT_EQ(scene.game().Inspect().moved, 0u) << context;
            } else {
                EXPECT_EQ(output.status, kExitDoneWithErrors) << context << ": " << output.err;
                EXPECT_EQ(output.out, whole_out) << context;
            }
        } else if (failing == FileOperation::kFileExists) {
            // A failed test in the journal's plan leaves that move out of
            // the plan; the run's own test still finds the package, so no
            // line is lost, and the run reports what the lines gave.
            EXPECT_TRUE(output.status == kExitDone || output.status == kExitDoneWithErrors)
                << context << ": " << output.err;
            EXPECT_EQ(scene.game().OrphanedLines(), std::vector<std::string>{}) << context;
        } else {
            EXPECT_EQ(output.status, kExitDoneWithErrors) << context << ": " << output.err;
            EXPECT_EQ(output.err, "Warning: Done. Some Errors encountered. See Log for Errors\n")
                << context;
            ExpectIndexWhole(scene.game(), context);
        }
        ExpectNothingLost(scene.game(), context);
    }
    EXPECT_GT(size_reads_ending_the_run, 0u);
}

TEST(FrontEndFaultsTest, EveryStoreWriteFailingOnce) {
    std::vector<std::string> written;
    {
        Scene scene;
        ASSERT_EQ(scene.Run().status, kExitDoneWithErrors);
        written = scene.store().set_names();
    }
    // The seven settings and CheckPackages.
    ASSERT_EQ(written.size(), 8u);

    for (std::size_t n = 1; n <= written.size(); ++n) {
        const std::string context = "write " + std::to_string(n) + " of " + written[n - 1];
        Scene scene;
        scene.store().FailSetValue(static_cast<int>(n));
        const CommandOutput output = scene.Run();
        EXPECT_EQ(output.status, kExitError) << context;
        // The message ends in a quotation mark, so no full stop is added.
        EXPECT_EQ(output.err, "Stowfold: Failed to set data for '" + written[n - 1] + "'\n")
            << context;
        EXPECT_TRUE(output.out.ends_with("Done\n")) << context;
        const LargeGame::State state = scene.game().Inspect();
        EXPECT_TRUE(state.problems.empty()) << context;
        EXPECT_TRUE(state.index_is_final) << context;
        const posix::RegParseResult store = posix::ParseRegFile(ReadFileBytes(scene.StoreFile()));
        ASSERT_TRUE(store.ok) << context;
        const posix::RegKey* key =
            posix::FindRegKey(store.file, "HKEY_CURRENT_USER\\Software\\Stowfold");
        ASSERT_NE(key, nullptr) << context;
        // The writes before the failing one are stored, none after it.
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(posix::FindRegValue(*key, written[i]) != nullptr, i + 1 < n)
                << context << ": " << written[i];
        }
    }
}

}  // namespace
}  // namespace stowfold::testing

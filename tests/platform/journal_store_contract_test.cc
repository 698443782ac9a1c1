// The behaviour every JournalStore must share, run against the host's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/journal_store.h"
#include "platform/platform.h"
#include "tests/support/journal_folder.h"
#include "tests/support/temp_dir.h"

namespace stowfold {
namespace {

using testing::ReadFileBytes;
using testing::ScopedJournalFolder;
using testing::TempDir;
using testing::WriteFileBytes;

// Checks how the host's journal store creates, replaces, appends to and reads named journals, and
// how it resolves the spellings of a folder. Read and Write go through the store, while the tests
// also look at the folder on disk to see what a call left there. A new journal takes its name only
// when its writer closes, and most of the steps build on that.
class JournalStoreContractTest : public ::testing::Test {
  protected:
    // A null file becomes "(none)", which keeps a missing journal apart from an empty one, read as
    // "".
    std::string Read(const std::string& name) {
        std::unique_ptr<SequentialFile> file = store_->OpenJournal(name);
        if (!file) return "(none)";
        std::string bytes;
        char buffer[100];
        while (const std::size_t got = file->Read(buffer, sizeof buffer)) bytes.append(buffer, got);
        file->Close();
        return bytes;
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::unique_ptr<WritableFile> file = store_->CreateJournal(name);
        file->Append(bytes);
        file->Close();
    }

    // Declared before the store, so it is set up before the store is made and outlives it.
    ScopedJournalFolder folder_;
    std::unique_ptr<JournalStore> store_ = MakeHostJournalStore();
};

TEST_F(JournalStoreContractTest, AJournalIsWrittenWholeInTheStateFolder) {
    EXPECT_EQ(Read("game.journal"), "(none)");
    // Must come before the first Write: looking for a missing journal may not create the folder.
    EXPECT_FALSE(std::filesystem::exists(folder_.journals())) << "made before it was needed";
    Write("game.journal", "first\n");
    EXPECT_EQ(ReadFileBytes(folder_.journals() / "game.journal"), "first\n");
    EXPECT_EQ(store_->PathOf("game.journal"), (folder_.journals() / "game.journal").string());

    // Until its writer closes, a new journal is not seen; dropped, it never is.
    {
        // The block ends without Close, so the writer is dropped and its text must vanish.
        std::unique_ptr<WritableFile> file = store_->CreateJournal("game.journal");
        file->Append("second\n");
        EXPECT_EQ(Read("game.journal"), "first\n");
    }
    EXPECT_EQ(Read("game.journal"), "first\n");
    // The listing shows that the dropped writer left no temporary file behind.
    EXPECT_EQ(testing::NamesIn(folder_.journals()), std::vector<std::string>{"game.journal"});

    Write("game.journal", "third\n");
    EXPECT_EQ(Read("game.journal"), "third\n");
    EXPECT_EQ(testing::NamesIn(folder_.journals()), std::vector<std::string>{"game.journal"});
}

TEST_F(JournalStoreContractTest, AppendingAddsToAnExistingJournalOnly) {
    Write("game.journal", "end\n");
    {
        std::unique_ptr<WritableFile> file = store_->AppendToJournal("game.journal");
        file->Append("digest\n");
        file->Close();
    }
    EXPECT_EQ(Read("game.journal"), "end\ndigest\n");
    EXPECT_THROW(store_->AppendToJournal("other.journal"), IoError);
    // The failed append must not leave an empty journal, which would read as "".
    EXPECT_EQ(Read("other.journal"), "(none)");
}

TEST_F(JournalStoreContractTest, EverySpellingOfAFolderResolvesAlike) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Games" / "UnrealTournament");
    WriteFileBytes(dir.path() / "Games" / "notes.txt", "");
    const std::string games = (dir.path() / "Games").string();
    const std::optional<std::string> resolved = store_->ResolveFolder(games + "/UnrealTournament");
    // Without this stop, two empty results would compare equal below and the test would pass on
    // nothing.
    ASSERT_TRUE(resolved);
    EXPECT_EQ(store_->ResolveFolder(games + "/UnrealTournament/"), resolved);
    EXPECT_EQ(store_->ResolveFolder(dir.text() + "GAMES/unrealtournament"), resolved);
    // The parent must differ, or a store giving one answer for every folder would pass.
    EXPECT_NE(store_->ResolveFolder(games), resolved);
    EXPECT_EQ(store_->ResolveFolder(games + "/Missing"), std::nullopt);
    EXPECT_EQ(store_->ResolveFolder(games + "/notes.txt"), std::nullopt);
}

}  // namespace
}  // namespace stowfold

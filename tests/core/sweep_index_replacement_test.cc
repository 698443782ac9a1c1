// How a run puts its working file in the index's place, and when it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/sweep_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace stowfold::testing {
namespace {

using Lines = std::vector<std::string>;

TEST_F(SweepTest, IndexIsReplacedInOneStepWithoutDeletingItFirst) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=DM-A.unr", "K2=Keep.txt"});
    game_.AddCachedPackage("K1");
    // With no FailAt call the wrapper serves purely as a recorder. Its operations are compared by
    // position below, so they must be in the order the run made them.
    FaultyFileSystem recorder(*file_system_);
    Sweep(recorder);
    const auto& operations = recorder.operations();
    EXPECT_EQ(std::count(operations.begin(), operations.end(), FileOperation::kReplace), 1);
    EXPECT_EQ(std::count(operations.begin(), operations.end(), FileOperation::kRemove), 0);
    // The working file is closed, and so flushed, before it takes the index's place.
    const auto close = std::find(operations.begin(), operations.end(), FileOperation::kCloseWriter);
    const auto replace = std::find(operations.begin(), operations.end(), FileOperation::kReplace);
    // Both searches give the first match. If no writer were closed, close would be end(), which
    // lies past replace, and this check would fail.
    EXPECT_LT(close, replace);
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK2=Keep.txt\r\n");
    EXPECT_FALSE(std::filesystem::exists(game_.At("Cache/cache.new")));
}

TEST_F(SweepTest, ReplacedIndexKeepsItsAttributeSet) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=Keep.txt"});
    const std::string index = game_.RunForm() + "Cache" + file_system_->Separator() + "cache.ini";
    // Hidden and archive mean something only on Windows; elsewhere they read as clear.
    ASSERT_TRUE(file_system_->WriteAttributes(index, kAttrHidden | kAttrArchive));
    // The expected set is what the host reports after the write, not the two flags themselves, so
    // the comparison also holds on a host that keeps neither.
    const FileAttributes before = file_system_->ReadAttributes(index);
    Sweep();
    EXPECT_EQ(file_system_->ReadAttributes(index), before);
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=Keep.txt\r\n");
}

TEST_F(SweepTest, ReadOnlyIndexIsNotReplacedAndTheRunSaysSo) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    const std::string index = game_.RunForm() + "Cache" + file_system_->Separator() + "cache.ini";
    ASSERT_TRUE(file_system_->WriteAttributes(index, kAttrReadOnly));

    Sweep();

    // The package moves before the replacement is tried, so the log holds both the copied line and
    // the refusal, and the run still goes on to "Done".
    EXPECT_EQ(log_, (Lines{"------------------", "Processing files.....", "Map: DM-A.unr - copied",
                           "Cache file not replaced.(" + index + ")", "Done", "------------------",
                           " "}));
    // The old index still names K1 though its package has moved. The rewritten text, without that
    // line, is left behind in cache.new.
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=DM-A.unr\r\n");
    EXPECT_EQ(ReadFileBytes(game_.At("Cache/cache.new")), "[Cache]\r\n");
    EXPECT_EQ(saves_, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, MessageKind::kWarning);
}

}  // namespace
}  // namespace stowfold::testing

/*
 * Runs the sweep over small game folders and checks how it rewrites the cache index and which
 * entries it refuses to act on. The tests share one pattern: make the folders, write the index
 * lines, put packages in the cache, sweep, then compare the index bytes, the files on disk, the
 * log or the message boxes. Where the order or number of file operations matters, a
 * FaultyFileSystem stands in front of the real file system to record the calls or to make one of
 * them fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/core/sweep_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace stowfold::testing {
namespace {

using Lines = std::vector<std::string>;

TEST_F(SweepTest, IndexIsReplacedInOneStepWithoutDeletingItFirst) {
    MakeGameFolders();
    WriteIndexLines({"K1=DM-A.unr", "K2=Keep.txt"});
    WriteCachedPackage("K1");
    FaultyFileSystem recorder(*file_system_);
    Sweep(recorder);
    const auto& operations = recorder.operations();
    EXPECT_EQ(std::count(operations.begin(), operations.end(), FileOperation::kReplace), 1);
    // A remove ahead of the replace would leave a moment with no index on disk.
    EXPECT_EQ(std::count(operations.begin(), operations.end(), FileOperation::kRemove), 0);
    // The working file is closed, and so flushed, before it takes the index's place.
    const auto close = std::find(operations.begin(), operations.end(), FileOperation::kCloseWriter);
    const auto replace = std::find(operations.begin(), operations.end(), FileOperation::kReplace);
    // If no writer was closed, find gives end(), which is not below replace, so a missing close
    // fails here too.
    EXPECT_LT(close, replace);
    EXPECT_EQ(Index(), "[Cache]\r\nK2=Keep.txt\r\n");
    EXPECT_FALSE(std::filesystem::exists(Game("Cache/cache.new")));
}

TEST_F(SweepTest, ReplacedIndexKeepsItsAttributeSet) {
    MakeGameFolders();
    WriteIndexLines({"K1=Keep.txt"});
    const std::string index = GameText() + "Cache" + file_system_->Separator() + "cache.ini";
    // Hidden and archive mean something only on Windows; elsewhere they read as clear.
    ASSERT_TRUE(file_system_->WriteAttributes(index, kAttrHidden | kAttrArchive));
    const FileAttributes before = file_system_->ReadAttributes(index);
    Sweep();
    // Compared with what was read back before the run, not with the two flags, so that the check
    // also holds where they read as clear.
    EXPECT_EQ(file_system_->ReadAttributes(index), before);
    EXPECT_EQ(Index(), "[Cache]\r\nK1=Keep.txt\r\n");
}

TEST_F(SweepTest, ReadOnlyIndexIsNotReplacedAndTheRunSaysSo) {
    MakeGameFolders();
    WriteIndexLines({"K1=DM-A.unr"});
    WriteCachedPackage("K1");
    const std::string index = GameText() + "Cache" + file_system_->Separator() + "cache.ini";
    ASSERT_TRUE(file_system_->WriteAttributes(index, kAttrReadOnly));

    Sweep();

    // The map is moved before the index is replaced, so the refusal is logged after the map's line
    // and the run still ends with Done.
    EXPECT_EQ(log_, (Lines{"------------------", "Processing files.....", "Map: DM-A.unr - copied",
                           "Cache file not replaced.(" + index + ")", "Done", "------------------",
                           " "}));
    // K1 stays listed although its package was moved; the new contents, without K1's line, remain
    // in the working file.
    EXPECT_EQ(Index(), "[Cache]\r\nK1=DM-A.unr\r\n");
    EXPECT_EQ(ReadFileBytes(Game("Cache/cache.new")), "[Cache]\r\n");
    EXPECT_EQ(saves_, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, MessageKind::kWarning);
}

TEST_F(SweepTest, UnsafeKeysAndNamesAreNeverMoved) {
    MakeGameFolders();
    std::filesystem::create_directories(Game("Evil"));
    WriteCachedPackage("K1");
    WriteCachedPackage("K");
    // Reached by the existence test through the separator in the key.
    WriteFileBytes(Game("Cache/a/b.uxx"), "package a b");
    // The two strings with a NUL are given their lengths, 11 and 10 bytes, because a plain literal
    // would end at the NUL and lose the part under test.
    Lines lines = {
        "K1=..\\..\\Evil.u",
        "K1=../Evil/x.u",
        "K1=c:Evil.u",
        "a\\b=Fine.u",
        std::string("K\0zz=Zero.u", 11),
        std::string("K1=Zero\0.u", 10),
    };
    Lines logged = {"System: ..\\..\\Evil.u - error (file exists)",
                    "System: ../Evil/x.u - error (file exists)",
                    "System: c:Evil.u - error (file exists)",
                    "System: Fine.u - error (file exists)",
                    "System: Zero.u - error (file exists)",
                    std::string("System: Zero\0.u - error (file exists)", 37)};
#ifndef _WIN32
    // Windows allows no colon in a file name; elsewhere the key's package can exist.
    WriteCachedPackage("c:K1");
    lines.push_back("c:K1=Colon.u");
    logged.push_back("System: Colon.u - error (file exists)");
#endif
    WriteIndexLines(lines);

    Sweep();

    EXPECT_EQ(ProcessingLines(), logged);
    std::string expected_index = "[Cache]\r\n";
    // The lines are kept in their order and byte for byte, NULs included.
    for (const std::string& line : lines) expected_index += line + "\r\n";
    EXPECT_EQ(Index(), expected_index);
    EXPECT_EQ(ReadFileBytes(Game("Cache/K1.uxx")), "package K1");
    EXPECT_EQ(ReadFileBytes(Game("Cache/K.uxx")), "package K");
    EXPECT_EQ(ReadFileBytes(Game("Cache/a/b.uxx")), "package a b");
    EXPECT_TRUE(std::filesystem::is_empty(Game("System")));
    EXPECT_TRUE(std::filesystem::is_empty(Game("Evil")));
    EXPECT_EQ(boxes_.at(0).first, MessageKind::kWarning);
}

// The last ending decides: DM-Old.unr.bak ends in .bak and so is no map. K2 and K3 stay although
// no package is cached for them.
TEST_F(SweepTest, NameOfNoKindKeepsItsLine) {
    MakeGameFolders();
    WriteIndexLines({"K1=Readme.txt", "K2=[Other]", "K3=DM-Old.unr.bak"});
    WriteCachedPackage("K1");
    Sweep();
    EXPECT_EQ(Index(), "[Cache]\r\nK1=Readme.txt\r\nK2=[Other]\r\nK3=DM-Old.unr.bak\r\n");
    EXPECT_EQ(ProcessingLines(), Lines{});
    EXPECT_TRUE(std::filesystem::exists(Game("Cache/K1.uxx")));
}

// Both lines give the same 5004-character name, which the list holds once, lowered and uncut.
// Neither package is cached, yet both lines stay in the index.
TEST_F(SweepTest, LongRepeatedNameEntersTheListWhole) {
    MakeGameFolders();
    const std::string name = std::string(5000, 'L') + ".unr";
    WriteIndexLines({"K1=" + name, "K2=" + name});
    Sweep();
    std::string lowered = name;
    locale_->LowerInPlace(lowered);
    EXPECT_EQ(exceptions_.names(), Lines{lowered});
    EXPECT_EQ(Index(), "[Cache]\r\nK1=" + name + "\r\nK2=" + name + "\r\n");
}

TEST_F(SweepTest, CachedListingsAreForgottenAtBothEndsOfARun) {
    MakeGameFolders();
    WriteIndexLines({"K1=DM-A.unr"});
    WriteCachedPackage("K1");
    FaultyFileSystem counting(*file_system_);
    Sweep(counting);
    EXPECT_EQ(counting.forget_calls(), 2u);

    FaultyFileSystem failing(*file_system_);
    // A reader that cannot be opened makes the run leave by an exception; the second forget call
    // has to happen on that way out as well.
    failing.FailAt(1, FileOperation::kOpenReader);
    EXPECT_THROW(Sweep(failing), IoError);
    EXPECT_EQ(failing.forget_calls(), 2u);
}

}  // namespace
}  // namespace stowfold::testing

// Input a user may hand stowfold-sweep: odd cache indexes, odd names, odd
// game folders. Each gives a clear log line or message and loses nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "platform/posix/cp1252_locale.h"
#include "tests/support/sample_game.h"
#include "tests/support/sweep_program.h"

namespace stowfold::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Hex(unsigned byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    return digits;
}

TEST(BadIndexTest, EmptyAndBinaryIndexesAreSweptWithoutLoss) {
    std::mt19937 random(20240501);
    std::string binary;
    for (int i = 0; i < 64 * 1024; ++i) binary += static_cast<char>(random() & 0xFF);
    // A Ctrl-Z would end the text there, and the line after it is to be read.
    std::replace(binary.begin(), binary.end(), '\x1a', '\x1b');
    struct Case {
        const char* what;
        std::string index;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"binary", binary}}) {
        SCOPED_TRACE(c.what);
        SampleGame game;
        game.WriteIndexBytes(c.index + "\r\nK1=DM-Kept.unr\r\n");
        WriteFileBytes(game.At("Cache/K1.uxx"), "the map");
        const ProcessResult output = SweepOnce(game);
        EXPECT_TRUE(output.exit_status == kExitDone || output.exit_status == kExitDoneWithErrors)
            << output.err;
        const std::vector<std::string> log = LinesOf(output.out);
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                  (std::vector<std::string>{"Done", "------------------", " "}));
        EXPECT_TRUE(Contains(log, "Map: DM-Kept.unr - copied"));
        EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-Kept.unr")), "the map");
        const std::string index = game.ReadIndex();
        EXPECT_TRUE(index.starts_with("[Cache]\r\n")) << c.what;
        EXPECT_EQ(index.find("DM-Kept"), std::string::npos);
    }
}

// 256 MiB of index, most of it one line: a hole in a sparse file, read as
// zero bytes. That line's name is of no kind and stays whole.
TEST(BadIndexTest, AQuarterGigabyteLineIsReadAndWrittenWhole) {
    constexpr off_t kSize = 256 << 20;
    SampleGame game;
    const std::string head = "[Cache]\r\nK1=DM-A.unr\r\nK9=";
    const std::string tail = "\r\nK2=DM-B.unr\r\n";
    game.WriteIndexBytes(head);
    {
        const int fd = open(game.At("Cache/cache.ini").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), kSize - static_cast<off_t>(tail.size())),
                  static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    WriteFileBytes(game.At("Cache/K1.uxx"), "A");
    WriteFileBytes(game.At("Cache/K2.uxx"), "B");

    const ProcessResult output = SweepOnce(game);
    EXPECT_EQ(output.exit_status, kExitDone) << output.err;
    EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-A.unr")), "A");
    EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-B.unr")), "B");
    const std::string index = game.ReadIndex();
    const std::size_t zeros = kSize - head.size() - tail.size();
    ASSERT_EQ(index.size(), 9 + 3 + zeros + 2);
    EXPECT_EQ(index.substr(0, 12), "[Cache]\r\nK9=");
    EXPECT_EQ(index.find_first_not_of('\0', 12), 12 + zeros);
    EXPECT_EQ(index.substr(12 + zeros), "\r\n");
}

// Every byte but the three that end a line or the text, in a name and in a
// key. "/", "\", ":" and the zero byte can never be part of a path; two
// names that differ only in case are one package and both stay.
TEST(BadNameTest, EveryByteValueInNamesAndKeys) {
    posix::Cp1252Locale locale;
    SampleGame game;
    std::vector<std::string> lines;
    std::vector<std::string> names;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (byte == '\r' || byte == '\n' || byte == 26) continue;
        const std::string name = "N" + std::string(1, static_cast<char>(byte)) + "x.unr";
        lines.push_back("KN" + Hex(byte) + "=" + name);
        WriteFileBytes(game.At("Cache/KN" + Hex(byte) + ".uxx"), name);
        names.push_back(name);
        if (byte == '/' || byte == '\\' || byte == '=') continue;
        const std::string key = "k" + std::string(1, static_cast<char>(byte));
        lines.push_back(key + "=Key" + Hex(byte) + ".utx");
        if (byte != 0) WriteFileBytes(game.At("Cache/" + key + ".uxx"), key);
    }
    game.WriteIndex(lines);

    const ProcessResult output = SweepOnce(game);
    EXPECT_EQ(output.exit_status, kExitDoneWithErrors) << output.err;
    const std::vector<std::string> log = LinesOf(output.out);
    std::string expected_index = "[Cache]\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string key = line.substr(0, line.find('='));
        const std::string name = line.substr(line.find('=') + 1);
        const bool unsafe = name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos ||
                            key.find_first_of(std::string(":\0", 2)) != std::string::npos;
        const std::string lowered = locale.Lower(name);
        const bool repeated =
            std::count_if(lines.begin(), lines.end(), [&](const std::string& other) {
                return locale.Lower(other.substr(other.find('=') + 1)) == lowered;
            }) > 1;
        const std::string folder = name.ends_with(".unr") ? "Maps/" : "Textures/";
        const std::string label = name.ends_with(".unr") ? "Map: " : "Textures: ";
        SCOPED_TRACE("line " + std::to_string(i));
        if (repeated) {
            expected_index += line + "\r\n";
            EXPECT_FALSE(fs::exists(game.At(folder + name)));
        } else if (unsafe) {
            expected_index += line + "\r\n";
            EXPECT_TRUE(Contains(log, label + name + " - error (file exists)"));
        } else {
            EXPECT_TRUE(Contains(log, label + name + " - copied"));
            EXPECT_TRUE(fs::is_regular_file(game.At(folder + name)));
        }
    }
    EXPECT_EQ(game.ReadIndex(), expected_index);
    // Nothing lost: every cached package is in the cache or moved.
    std::size_t files = 0;
    for (const char* folder : {"Cache", "Maps", "Textures"}) {
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(game.At(folder))) ++files;
    }
    // 253 names, 249 keys (no file can be named with a zero byte), the index.
    EXPECT_EQ(files, 253u + 249u + 1u);
}

TEST(BadFolderTest, MapsThatIsAFileOrADanglingLinkStopsTheRun) {
    for (const bool dangling : {false, true}) {
        SampleGame game;
        fs::remove(game.At("Maps"));
        if (dangling) {
            fs::create_directory_symlink(game.At("Gone"), game.At("Maps"));
        } else {
            WriteFileBytes(game.At("Maps"), "not a folder");
        }
        game.WriteIndex({"K1=DM-A.unr"});
        WriteFileBytes(game.At("Cache/K1.uxx"), "A");
        const ProcessResult output = SweepOnce(game);
        EXPECT_EQ(output.exit_status, kExitNotStarted);
        EXPECT_EQ(
            LinesOf(output.out),
            (std::vector<std::string>{"------------------",
                                      "UT maps directory not found.(" + game.RunForm() + "Maps)",
                                      "Job altered.", "------------------", " "}));
        EXPECT_EQ(output.err, "Error: Job could not be started. See Log for Errors.\n");
        EXPECT_EQ(ReadFileBytes(game.At("Cache/K1.uxx")), "A");
    }
}

// A Maps that links elsewhere, inside the game folder or outside it, is the
// folder the game reads its maps from: moves follow the link.
TEST(BadFolderTest, MapsThatIsALinkReceivesTheMaps) {
    TempDir outside;
    for (const bool inside : {true, false}) {
        SampleGame game;
        const fs::path target = inside ? game.At("RealMaps") : outside.path() / "Maps";
        fs::create_directories(target);
        fs::remove(game.At("Maps"));
        fs::create_directory_symlink(target, game.At("Maps"));
        game.WriteIndex({"K1=DM-A.unr"});
        WriteFileBytes(game.At("Cache/K1.uxx"), "A");
        const ProcessResult output = SweepOnce(game);
        EXPECT_EQ(output.exit_status, kExitDone) << output.err;
        EXPECT_EQ(ReadFileBytes(target / "DM-A.unr"), "A");
        EXPECT_TRUE(fs::is_symlink(game.At("Maps")));
        EXPECT_EQ(game.ReadIndex(), "[Cache]\r\n");
    }
}

// A folder where a cached package should be is no package: its line goes as
// a missing package's does, and the folder stays as it was.
TEST(BadFolderTest, ACachedPackageThatIsAFolderIsLeftAlone) {
    SampleGame game;
    WriteFileBytes(game.At("Cache/K1.uxx/inside"), "kept");
    game.WriteIndex({"K1=DM-A.unr"});
    const ProcessResult output = SweepOnce(game);
    EXPECT_EQ(output.exit_status, kExitDone) << output.err;
    EXPECT_EQ(ReadFileBytes(game.At("Cache/K1.uxx/inside")), "kept");
    EXPECT_FALSE(fs::exists(game.At("Maps/DM-A.unr")));
}

// Read-only files are refused by the layer itself, also for root.
TEST(ReadOnlyTest, AReadOnlyIndexIsNotReplacedAndSaysSo) {
    SampleGame game;
    game.WriteIndex({"K1=DM-A.unr"});
    WriteFileBytes(game.At("Cache/K1.uxx"), "A");
    ASSERT_EQ(chmod(game.At("Cache/cache.ini").c_str(), 0444), 0);
    const ProcessResult output = SweepOnce(game);
    EXPECT_EQ(output.exit_status, kExitDoneWithErrors) << output.err;
    EXPECT_TRUE(Contains(LinesOf(output.out),
                         "Cache file not replaced.(" + game.RunForm() + "Cache/cache.ini)"));
    EXPECT_EQ(game.ReadIndex(), "[Cache]\r\nK1=DM-A.unr\r\n");
    EXPECT_EQ(ReadFileBytes(game.At("Cache/cache.new")), "[Cache]\r\n");
    EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-A.unr")), "A");
}

TEST(ReadOnlyTest, AReadOnlyWorkingFileEndsTheRunBeforeAnyMove) {
    SampleGame game;
    game.WriteIndex({"K1=DM-A.unr"});
    WriteFileBytes(game.At("Cache/K1.uxx"), "A");
    WriteFileBytes(game.At("Cache/cache.new"), "left over");
    ASSERT_EQ(chmod(game.At("Cache/cache.new").c_str(), 0444), 0);
    const ProcessResult output = SweepOnce(game);
    EXPECT_EQ(output.exit_status, kExitError);
    EXPECT_EQ(output.err, "Stowfold: File access denied.\n");
    EXPECT_EQ(ReadFileBytes(game.At("Cache/K1.uxx")), "A");
    EXPECT_EQ(ReadFileBytes(game.At("Cache/cache.new")), "left over");
    EXPECT_EQ(game.ReadIndex(), "[Cache]\r\nK1=DM-A.unr\r\n");
}

// A folder without write permission: a user is refused at the working file;
// root may write there, as on Windows, where folders have no read-only rule.
TEST(ReadOnlyTest, AReadOnlyCacheFolder) {
    SampleGame game;
    game.WriteIndex({"K1=DM-A.unr"});
    WriteFileBytes(game.At("Cache/K1.uxx"), "A");
    ASSERT_EQ(chmod(game.At("Cache").c_str(), 0555), 0);
    const ProcessResult output = SweepOnce(game);
    chmod(game.At("Cache").c_str(), 0755);
    if (geteuid() == 0) {
        EXPECT_EQ(output.exit_status, kExitDone) << output.err;
        EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-A.unr")), "A");
        EXPECT_EQ(game.ReadIndex(), "[Cache]\r\n");
    } else {
        EXPECT_EQ(output.exit_status, kExitError);
        EXPECT_EQ(output.err, "Stowfold: File access denied.\n");
        EXPECT_EQ(ReadFileBytes(game.At("Cache/K1.uxx")), "A");
        EXPECT_EQ(game.ReadIndex(), "[Cache]\r\nK1=DM-A.unr\r\n");
    }
}

}  // namespace
}  // namespace stowfold::testing

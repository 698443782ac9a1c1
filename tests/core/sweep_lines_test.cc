/*
 * Runs whole sweeps over small index files and checks what becomes of their lines: moved and
 * dropped, dropped without a move, or kept. A test lays out folders, index, cached packages and
 * exception names first, since Sweep reads them, and then compares the index, the log and the
 * files on disk. The exception list links the two passes: names found repeated in the first pass
 * are put on it, and the second pass keeps the lines whose names it holds. PathRecorder sits
 * between the run and the host's file system to show which paths were used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "tests/core/sweep_fixture.h"

namespace stowfold::testing {
namespace {

using Lines = std::vector<std::string>;

TEST_F(SweepTest, EveryKindOfLineInTheSecondPass) {
    game_.MakeFolders();
    exceptions_.Insert("KEEP.UNR");
    WriteFileBytes(game_.At("Textures/sky.UTX"), "older sky");
    game_.WriteIndex({
        "E1=Keep.unr",      // on the exception list, its package missing
        "M1=Gone.unr",      // of a kind, its package missing
        "U1=Song.umx",      // of a kind not selected
        "V1=DM-Moved.unr",  // moved
        "",                 // empty line
        "F1=Sky.utx",       // move fails
        "N1=",              // empty name
        "X1=Readme.txt",    // of no kind
    });
    // E1 and M1 get no package on purpose. E1 shows that a listed name keeps its line even so,
    // while M1, of a selected kind and not listed, loses its line.
    for (const char* key : {"U1", "V1", "F1", "N1", "X1"}) game_.AddCachedPackage(key);

    // The flags follow the order maps, music, sounds, system, textures, so the second one turns
    // off .umx and U1 stays in the index and the cache.
    Sweep({true, false, true, true, true});

    // Of the eight lines four go: M1 has no package, V1 was moved, and the empty line and the
    // empty name N1 are dropped. None but V1 and F1 leaves a word in the log.
    EXPECT_EQ(game_.ReadIndex(),
              "[Cache]\r\nE1=Keep.unr\r\nU1=Song.umx\r\nF1=Sky.utx\r\nX1=Readme.txt\r\n");
    EXPECT_EQ(ProcessingLines(),
              (Lines{"Map: DM-Moved.unr - copied", "Textures: Sky.utx - error (file exists)"}));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-Moved.unr")), "package V1");
    // N1 is among these although its line is gone: dropping a line with an empty name does not
    // touch its package.
    for (const char* key : {"U1", "F1", "N1", "X1"}) {
        EXPECT_TRUE(std::filesystem::exists(game_.At(std::string("Cache/") + key + ".uxx"))) << key;
    }
    EXPECT_FALSE(std::filesystem::exists(game_.At("Cache/V1.uxx")));
    EXPECT_EQ(ReadFileBytes(game_.At("Textures/sky.UTX")), "older sky");
    EXPECT_EQ(boxes_.at(0).first, MessageKind::kWarning);
}

// The ending picks the folder whatever its letter case, as .UNR shows, and the moved file keeps
// the name as the index spells it.
TEST_F(SweepTest, EachKindMovesIntoItsOwnFolder) {
    game_.MakeFolders();
    game_.WriteIndex({"A=CTF-Face.UNR", "B=Song.umx", "C=Voices.uax", "D=Botpack.u", "E=Sky.utx"});
    for (const char* key : {"A", "B", "C", "D", "E"}) game_.AddCachedPackage(key);
    Sweep();
    EXPECT_EQ(ProcessingLines(), (Lines{"Map: CTF-Face.UNR - copied", "Music: Song.umx - copied",
                                        "Sounds: Voices.uax - copied", "System: Botpack.u - copied",
                                        "Textures: Sky.utx - copied"}));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/CTF-Face.UNR")), "package A");
    EXPECT_EQ(ReadFileBytes(game_.At("Music/Song.umx")), "package B");
    EXPECT_EQ(ReadFileBytes(game_.At("Sounds/Voices.uax")), "package C");
    EXPECT_EQ(ReadFileBytes(game_.At("System/Botpack.u")), "package D");
    EXPECT_EQ(ReadFileBytes(game_.At("Textures/Sky.utx")), "package E");
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
}

TEST_F(SweepTest, RepeatedNameGoesOnTheListOnceAndNeitherCopyMoves) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=DM-A.unr", "K2=dm-a.UNR", "K3=Once.unr", "K4=DM-a.unr"});
    for (const char* key : {"K1", "K2", "K3", "K4"}) game_.AddCachedPackage(key);
    Sweep();
    // Names are compared without regard to case, and the list receives the lowercase form. K1, K2
    // and K4 share one name, so they give a single entry, while K3 is free to move.
    EXPECT_EQ(exceptions_.names(), Lines{"dm-a.unr"});
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=DM-A.unr\r\nK2=dm-a.UNR\r\nK4=DM-a.unr\r\n");
    EXPECT_EQ(ProcessingLines(), Lines{"Map: Once.unr - copied"});
    for (const char* key : {"K1", "K2", "K4"}) {
        EXPECT_TRUE(std::filesystem::exists(game_.At(std::string("Cache/") + key + ".uxx"))) << key;
    }
}

TEST_F(SweepTest, RepeatedNameAlreadyListedIsNotAddedAgain) {
    game_.MakeFolders();
    exceptions_.Insert("DM-A.UNR");
    game_.WriteIndex({"K1=DM-A.unr", "K2=dm-a.unr"});
    // No package is cached here, so the two lines survive because their name is listed. The entry
    // also keeps its first spelling, as the repeat does not overwrite it.
    Sweep();
    EXPECT_EQ(exceptions_.names(), Lines{"DM-A.UNR"});
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=DM-A.unr\r\nK2=dm-a.unr\r\n");
}

TEST_F(SweepTest, RepeatedEmptyNameIsListedAndItsLinesKept) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=", "", "K2=", ""});
    Sweep();
    EXPECT_EQ(exceptions_.names(), Lines{""});
    // Empty lines are skipped by the duplicate search but kept once the
    // empty name is listed.
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=\r\n\r\nK2=\r\n\r\n");
}

TEST_F(SweepTest, EmptyLinesNeitherCountAsRepeatsNorStay) {
    game_.MakeFolders();
    // K1 stands twice as a key, but repeats are counted by name: "a.txt" and the empty name occur
    // once each. The lone empty name is therefore not listed, and its line goes along with the
    // empty ones.
    game_.WriteIndex({"", "K1=a.txt", "", "K1="});
    Sweep();
    EXPECT_EQ(exceptions_.size(), 0u);
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=a.txt\r\n");
}

// Every path the run hands to the file system.
class PathRecorder final : public FileSystemWrapper {
  public:
    using FileSystemWrapper::FileSystemWrapper;
    // The path is noted before the call is passed on, so it is on record whatever the host
    // answers. The other two overrides do the same, and a move notes both its ends.
    bool FileExists(const std::string& path) override {
        paths_.push_back(path);
        return FileSystemWrapper::FileExists(path);
    }
    FilePresence FilePresenceOf(const std::string& path) override {
        paths_.push_back(path);
        return FileSystemWrapper::FilePresenceOf(path);
    }
    bool MoveWithoutReplacing(const std::string& from, const std::string& to) override {
        paths_.push_back(from);
        paths_.push_back(to);
        return FileSystemWrapper::MoveWithoutReplacing(from, to);
    }
    const std::vector<std::string>& paths() const { return paths_; }

  private:
    std::vector<std::string> paths_;
};

// A key or name that is not a plain file name is never used in a path, not
// even to test whether its package is there: its line stays whether or not
// some file answers to it, and a move of it fails.
TEST_F(SweepTest, KeysAndNamesThatAreNotPlainFileNamesAreNeverUsedInAPath) {
    game_.MakeFolders();
    std::filesystem::create_directories(game_.At("Evil"));
    game_.AddCachedPackage("K1");
    // This is the file that the key "K\0zz" would reach if it were cut at its zero byte on the way
    // to the host.
    game_.AddCachedPackage("K");
    // A file that a key with a separator would reach, and one it would not.
    WriteFileBytes(game_.At("Cache/a/b.uxx"), "package a b");
    // The two strings with a zero byte need their lengths spelled out, 11 and 10, because a string
    // built from a bare literal would end at that byte. Change the text and the length must change
    // with it.
    Lines lines = {
        "K1=..\\..\\Evil.u",
        "K1=../Evil/x.u",
        "K1=c:Evil.u",
        "a\\b=Fine.u",
        "x/y=Gone.u",
        "..\\Cache\\K1=Dots.u",
        ".=Dot.u",
        "..=DotDot.u",
        std::string("K\0zz=Zero.u", 11),
        std::string("K1=Zero\0.u", 10),
    };
    // One failed move is expected per line, in index order. Gone.u is among them although no file
    // exists for its key: an unusable key is not looked up, so it can't count as missing and be
    // dropped.
    Lines logged = {"System: ..\\..\\Evil.u - error (file exists)",
                    "System: ../Evil/x.u - error (file exists)",
                    "System: c:Evil.u - error (file exists)",
                    "System: Fine.u - error (file exists)",
                    "System: Gone.u - error (file exists)",
                    "System: Dots.u - error (file exists)",
                    "System: Dot.u - error (file exists)",
                    "System: DotDot.u - error (file exists)",
                    "System: Zero.u - error (file exists)",
                    std::string("System: Zero\0.u - error (file exists)", 37)};
#ifndef _WIN32
    // Windows allows no colon in a file name; elsewhere the key's package can exist.
    game_.AddCachedPackage("c:K1");
    lines.push_back("c:K1=Colon.u");
    logged.push_back("System: Colon.u - error (file exists)");
#endif
    // Of a kind not selected, such a line stays without a word.
    lines.push_back("x/y=Gone.utx");
    game_.WriteIndex(lines);
    PathRecorder recorder(*file_system_);

    Sweep(recorder, {true, true, true, true, false});

    EXPECT_EQ(ProcessingLines(), logged);
    std::string expected_index = "[Cache]\r\n";
    for (const std::string& line : lines) expected_index += line + "\r\n";
    EXPECT_EQ(game_.ReadIndex(), expected_index);
    // Of all the keys, only the plain one was used in a path.
    const std::string cached = game_.RunForm() + "cache" + file_system_->Separator();
    for (const std::string& path : recorder.paths()) {
        if (path.starts_with(cached)) {
            EXPECT_EQ(path, cached + "K1.uxx");
        }
    }
    EXPECT_EQ(ReadFileBytes(game_.At("Cache/K1.uxx")), "package K1");
    EXPECT_EQ(ReadFileBytes(game_.At("Cache/K.uxx")), "package K");
    EXPECT_EQ(ReadFileBytes(game_.At("Cache/a/b.uxx")), "package a b");
    EXPECT_TRUE(std::filesystem::is_empty(game_.At("System")));
    EXPECT_TRUE(std::filesystem::is_empty(game_.At("Evil")));
    EXPECT_EQ(boxes_.at(0).first, MessageKind::kWarning);
}

TEST_F(SweepTest, NameOfNoKindKeepsItsLine) {
    game_.MakeFolders();
    // Only the end of a name decides its kind, so ".unr.bak" is of none. K2 and K3 have no cached
    // package and stay all the same: a missing package drops a line only when its name is of a
    // kind.
    game_.WriteIndex({"K1=Readme.txt", "K2=[Other]", "K3=DM-Old.unr.bak"});
    game_.AddCachedPackage("K1");
    Sweep();
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=Readme.txt\r\nK2=[Other]\r\nK3=DM-Old.unr.bak\r\n");
    EXPECT_EQ(ProcessingLines(), Lines{});
    EXPECT_TRUE(std::filesystem::exists(game_.At("Cache/K1.uxx")));
}

TEST_F(SweepTest, LongRepeatedNameEntersTheListWhole) {
    game_.MakeFolders();
    const std::string name = std::string(5000, 'L') + ".unr";
    game_.WriteIndex({"K1=" + name, "K2=" + name});
    Sweep();
    // The expected entry is made with the scene's own locale, the one the exception list was built
    // with. The name has 5004 characters, and the index must keep it in its first spelling,
    // capitals included.
    std::string lowered = name;
    locale_->LowerInPlace(lowered);
    EXPECT_EQ(exceptions_.names(), Lines{lowered});
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=" + name + "\r\nK2=" + name + "\r\n");
}

}  // namespace
}  // namespace stowfold::testing

/*
 * Drives whole sweeps and pins down what a run reports and leaves behind: the exact log, the
 * closing message box, the number of saves, the index and the shared state. A run first validates
 * the folders and the index. If a check fails, it logs the failures, ends with "Job altered." and
 * moves nothing; otherwise it works through the index lines and rewrites the index. Wording and
 * order are compared literally, so a change to either has to be made here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/core/sweep_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace stowfold::testing {
namespace {

using Lines = std::vector<std::string>;

TEST_F(SweepTest, RunThatMovesOneMapAndFailsOneTextureLogsExactly) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=DM-Example.unr", "K2=Sky.utx"});
    game_.AddCachedPackage("K1");
    game_.AddCachedPackage("K2");
    // A file already stands at K2's destination, so K2 has to stay in the cache and in the index,
    // and the older file must keep its bytes.
    WriteFileBytes(game_.At("Textures/Sky.utx"), "older sky");

    Sweep();

    EXPECT_EQ(
        log_,
        (Lines{"------------------", "Processing files.....", "Map: DM-Example.unr - copied",
               "Textures: Sky.utx - error (file exists)", "Done", "------------------", " "}));
    // A run that met errors is still saved once, unlike one that fails validation.
    EXPECT_EQ(saves_, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, MessageKind::kWarning);
    EXPECT_EQ(boxes_[0].second, "Done. Some Errors encountered. See Log for Errors");

    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-Example.unr")), "package K1");
    EXPECT_FALSE(std::filesystem::exists(game_.At("Cache/K1.uxx")));
    EXPECT_EQ(ReadFileBytes(game_.At("Cache/K2.uxx")), "package K2");
    EXPECT_EQ(ReadFileBytes(game_.At("Textures/Sky.utx")), "older sky");
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK2=Sky.utx\r\n");
    EXPECT_FALSE(std::filesystem::exists(game_.At("Cache/cache.new")));
}

TEST_F(SweepTest, RunWithoutErrorsEndsWithTheInformationBox) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=DM-Example.unr"});
    game_.AddCachedPackage("K1");
    Sweep();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0],
              std::make_pair(MessageKind::kInformation, std::string("Completed successfully")));
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
}

TEST_F(SweepTest, IndexWithNoEntriesIsRewrittenAsItsHeaderAlone) {
    // The third input has an entry behind a 0x1A byte, which ends the text, so K1 is not read and
    // no map is logged.
    for (const std::string bytes : {"[Cache]\r\n", "",
                                    "[Whatever]\n\x1A"
                                    "K1=DM-A.unr\r\n"}) {
        // The fixture lives through all three passes; without this the second pass would find two
        // boxes and a doubled log.
        log_.clear();
        boxes_.clear();
        game_.MakeFolders();
        game_.WriteIndexBytes(bytes);
        Sweep();
        EXPECT_EQ(log_, (Lines{"------------------", "Processing files.....", "Done",
                               "------------------", " "}));
        EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].first, MessageKind::kInformation);
    }
}

TEST_F(SweepTest, KeptLinesAreWrittenWithCrLfWhateverEndedThem) {
    game_.MakeFolders();
    // LF, CR and CR LF each end a line, and the 0x1A byte ends D's, after which E is not read. The
    // first line counts as the header whatever it says and comes back as [Cache]. The literal is
    // split before E because E is a hex digit and would otherwise be taken into the escape.
    game_.WriteIndexBytes(
        "[Odd header]\nA=a.txt\rB=b.txt\r\nC=c.txt\nD=d.txt\x1A"
        "E=e.txt\r\n");
    Sweep();
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nA=a.txt\r\nB=b.txt\r\nC=c.txt\r\nD=d.txt\r\n");
}

TEST_F(SweepTest, RunSetsTheSharedStateFromItsInputs) {
    game_.MakeFolders();
    game_.WriteIndex({});
    const KindSelection selections = {true, false, true, false, true};
    Sweep(selections);
    // The shared folder is the game folder with its closing separator, not the System folder below
    // it.
    EXPECT_EQ(shared_.ut_dir, game_.RunForm());
    EXPECT_EQ(shared_.copy_flags, selections);
}

struct ValidationCase {
    const char* what;
    std::vector<const char*> folders;  // made below the game folder
    bool index_present;
    KindSelection selections;
    std::vector<std::string> lines_after_rule;  // with "<G>" for the game folder
};

TEST_F(SweepTest, ValidationLogsEveryFailingCheckInItsOrder) {
    // The order is Maps, Music, Textures, Sounds, System and then the index. In the first case the
    // first and third flags select Maps and Sounds, the two that are missing.
    const ValidationCase cases[] = {
        {"maps and sounds missing, no index",
         {"Cache", "Music", "System", "Textures"},
         false,
         {true, false, true, false, false},
         {"UT maps directory not found.(<G>Maps)", "UT directory not found.(<G>Sounds)",
          "Cache file not found"}},
        {"maps folder and index missing",
         {"Cache", "Music", "Sounds", "System", "Textures"},
         false,
         kAllSelected,
         {"UT maps directory not found.(<G>Maps)", "Cache file not found"}},
        {"every kind folder missing, in validation order",
         {"Cache"},
         true,
         kAllSelected,
         {"UT maps directory not found.(<G>Maps)", "UT directory not found.(<G>Music)",
          "UT directory not found.(<G>Textures)", "UT directory not found.(<G>Sounds)",
          "UT system directory not found.(<G>System)"}},
    };
    for (const ValidationCase& c : cases) {
        // Each case gets a new scene, since a folder made for one case would satisfy the check in
        // the next.
        GameScene scene;
        for (const char* folder : c.folders)
            std::filesystem::create_directories(scene.game_.At(folder));
        if (c.index_present) scene.game_.WriteIndex({"K1=DM-A.unr"});
        // Gives a run that wrongly started something to move; the check on K1.uxx below depends on
        // it.
        scene.game_.AddCachedPackage("K1");
        scene.Sweep(c.selections);

        Lines expected = {"------------------"};
        for (std::string line : c.lines_after_rule) {
            // The path is known only once the scene exists, so the table holds a three-character
            // mark. RunForm ends in a separator, which is why the table writes <G>Maps without
            // one.
            if (const auto g = line.find("<G>"); g != std::string::npos) {
                line.replace(g, 3, scene.game_.RunForm());
            }
            expected.push_back(line);
        }
        for (const char* tail : {"Job altered.", "------------------", " "})
            expected.push_back(tail);
        EXPECT_EQ(scene.log_, expected) << c.what;
        ASSERT_EQ(scene.boxes_.size(), 1u) << c.what;
        EXPECT_EQ(scene.boxes_[0],
                  std::make_pair(MessageKind::kError,
                                 std::string("Job could not be started. See Log for Errors.")));
        EXPECT_EQ(scene.saves_, 0) << c.what;
        EXPECT_TRUE(std::filesystem::exists(scene.game_.At("Cache/K1.uxx"))) << c.what;
        EXPECT_FALSE(std::filesystem::exists(scene.game_.At("Cache/cache.new"))) << c.what;
        // The folder is set even when validation fails, so it is no sign that files were
        // processed.
        EXPECT_EQ(scene.shared_.ut_dir, scene.game_.RunForm()) << c.what;
    }
}

TEST_F(SweepTest, MissingGameFolderFailsEveryCheck) {
    // The game folder is taken from the System path handed to the run, so one missing parent fails
    // the checks of the game folder, System and the index together. Only the fourth flag, for
    // System, is on, so the other missing kind folders are not named.
    const std::string g = game_.RunForm() + "gone" + file_system_->Separator();
    Sweep(*file_system_, g + "System", {false, false, false, true, false});
    EXPECT_EQ(log_, (Lines{"------------------", "UT directory not found.(" + g + ")",
                           "UT system directory not found.(" + g + "System)",
                           "Cache file not found", "Job altered.", "------------------", " "}));
}

TEST_F(SweepTest, UnselectedMissingFolderDoesNotStopTheRun) {
    // Music is not made, and the second flag, which selects it, is off below. The music entry is
    // then neither moved nor logged, and its line stays.
    for (const char* folder : {"Cache", "Maps", "Sounds", "System", "Textures"}) {
        std::filesystem::create_directories(game_.At(folder));
    }
    game_.WriteIndex({"K1=Song.umx"});
    game_.AddCachedPackage("K1");
    Sweep({true, false, true, true, true});
    EXPECT_EQ(ProcessingLines(), Lines{});
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=Song.umx\r\n");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, MessageKind::kInformation);
}

TEST_F(SweepTest, CachedListingsAreForgottenAtBothEndsOfARun) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    FaultyFileSystem counting(*file_system_);
    Sweep(counting);
    EXPECT_EQ(counting.forget_calls(), 2u);

    FaultyFileSystem failing(*file_system_);
    failing.FailAt(1, FileOperation::kOpenReader);
    // The exception reaches the caller, and the listings are still forgotten a second time.
    EXPECT_THROW(Sweep(failing), IoError);
    EXPECT_EQ(failing.forget_calls(), 2u);
}

}  // namespace
}  // namespace stowfold::testing

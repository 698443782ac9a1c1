#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/core/sweep_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace stowfold::testing {
namespace {

using Lines = std::vector<std::string>;

struct Package {
    const char* key;
    const char* destination;  // below the game folder, or null when it never moves
};

// Moves, a failed move, a missing package, a listed name, a repeated name
// and a name of no kind, so every step of a run is reached.
const Package kPackages[] = {
    {"K1", "Maps/DM-One.unr"},
    {"K2", "Music/Song.umx"},
    {"K3", nullptr},
    {"K5", nullptr},
    {"K6", nullptr},
    {"K7", nullptr},
    {"K8", "System/Botpack.u"},
};
const char* const kIndex =
    "[Cache]\r\nK1=DM-One.unr\r\nK2=Song.umx\r\nK3=Sky.utx\r\nK4=Gone.uax\r\n"
    "K5=Listed.u\r\nK6=Twice.unr\r\nK7=twice.UNR\r\nK8=Botpack.u\r\nK9=Readme.txt\r\n";

void MakeScene(GameScene& scene) {
    scene.game_.MakeFolders();
    scene.game_.WriteIndexBytes(kIndex);
    for (const Package& package : kPackages) scene.game_.AddCachedPackage(package.key);
    WriteFileBytes(scene.game_.At("Textures/Sky.utx"), "older sky");
    scene.exceptions_.Insert("listed.U");
}

// Every package is in exactly one place: still cached, or at its destination.
void ExpectNothingLost(const GameScene& scene, const std::string& context) {
    for (const Package& package : kPackages) {
        const bool cached =
            std::filesystem::exists(scene.game_.At(std::string("Cache/") + package.key + ".uxx"));
        const bool moved = package.destination != nullptr &&
                           std::filesystem::exists(scene.game_.At(package.destination));
        EXPECT_NE(cached, moved) << context << ": " << package.key;
    }
}

TEST(SweepFaultsTest, EveryFailingOperationIsHandled) {
    Lines full_log;
    std::vector<FileOperation> operations;
    {
        GameScene scene;
        MakeScene(scene);
        FaultyFileSystem recorder(*scene.file_system_);
        scene.Sweep(recorder);
        full_log = scene.log_;
        operations = recorder.operations();
        ASSERT_EQ(scene.boxes_.size(), 1u);
        ASSERT_EQ(scene.boxes_[0].first, MessageKind::kWarning);
    }
    ASSERT_GT(operations.size(), 20u);

    for (std::size_t n = 1; n <= operations.size(); ++n) {
        const FileOperation failing = operations[n - 1];
        const std::string context = "operation " + std::to_string(n) + " " + NameOf(failing);
        GameScene scene;
        MakeScene(scene);
        FaultyFileSystem faulty(*scene.file_system_);
        faulty.FailAt(n, std::nullopt, "I/O error 112", 112);

        if (RaisesIoError(failing)) {
            try {
                scene.Sweep(faulty);
                ADD_FAILURE() << context << ": no IoError";
            } catch (const IoError& error) {
                EXPECT_STREQ(error.what(), "I/O error 112") << context;
                EXPECT_EQ(error.error_number(), 112) << context;
            }
            // The log so far is kept and ends where the error struck.
            ASSERT_LE(scene.log_.size(), full_log.size()) << context;
            EXPECT_TRUE(std::equal(scene.log_.begin(), scene.log_.end(), full_log.begin()))
                << context;
            EXPECT_EQ(std::count(scene.log_.begin(), scene.log_.end(), "Done"), 0) << context;
            EXPECT_EQ(scene.saves_, 0) << context;
            EXPECT_TRUE(scene.boxes_.empty()) << context;
            EXPECT_EQ(scene.game_.ReadIndex(), kIndex) << context;
            const auto reached = operations.begin() + static_cast<std::ptrdiff_t>(n - 1);
            const bool created =
                std::find(operations.begin(), reached, FileOperation::kCreateWriter) != reached;
            EXPECT_EQ(std::filesystem::exists(scene.game_.At("Cache/cache.new")), created)
                << context;
            // What the first pass added stays listed.
            if (std::count(scene.log_.begin(), scene.log_.end(), "Processing files.....") > 0) {
                EXPECT_TRUE(scene.exceptions_.Contains("twice.unr")) << context;
            }
        } else {
            ASSERT_NO_THROW(scene.Sweep(faulty)) << context;
            EXPECT_EQ(scene.boxes_.size(), 1u) << context;
            EXPECT_EQ(scene.log_.back(), " ") << context;
            // A refused replacement or move is never reported as success.
            if (failing == FileOperation::kReplace || failing == FileOperation::kMove) {
                EXPECT_EQ(scene.boxes_.at(0).first, MessageKind::kWarning) << context;
            }
            if (failing == FileOperation::kReplace) {
                EXPECT_EQ(scene.game_.ReadIndex(), kIndex) << context;
                EXPECT_TRUE(std::filesystem::exists(scene.game_.At("Cache/cache.new"))) << context;
            }
        }
        EXPECT_TRUE(faulty.fault_injected()) << context;
        ExpectNothingLost(scene, context);
    }
}

// A test for a cached package that cannot answer (no permission, an I/O
// error) never drops a line: the package counts as there, and a move of a
// package that is not there fails like any other.
TEST(SweepFaultsTest, AnExistenceTestThatCannotAnswerKeepsTheLine) {
    struct Case {
        std::size_t unanswered;  // which package test cannot answer
        std::vector<std::string> processing;
        const char* index;
        MessageKind outcome;
    };
    const Case cases[] = {
        {1, {"Map: DM-Gone.unr - error (file exists)", "Map: DM-Here.unr - copied"},
         "[Cache]\r\nK1=DM-Gone.unr\r\n", MessageKind::kWarning},
        {2, {"Map: DM-Here.unr - copied"}, "[Cache]\r\n", MessageKind::kInformation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unanswered);
        GameScene scene;
        scene.game_.MakeFolders();
        scene.game_.WriteIndex({"K1=DM-Gone.unr", "K2=DM-Here.unr"});
        scene.game_.AddCachedPackage("K2");
        FaultyFileSystem faulty(*scene.file_system_);
        faulty.FailAt(c.unanswered, FileOperation::kFilePresence);

        scene.Sweep(faulty);

        EXPECT_TRUE(faulty.fault_injected());
        EXPECT_EQ(scene.ProcessingLines(), c.processing);
        EXPECT_EQ(scene.game_.ReadIndex(), c.index);
        EXPECT_EQ(ReadFileBytes(scene.game_.At("Maps/DM-Here.unr")), "package K2");
        ASSERT_EQ(scene.boxes_.size(), 1u);
        EXPECT_EQ(scene.boxes_[0].first, c.outcome);
    }
}

// A read that fails partway through the duplicate pass ends the run, and the
// repeated names of the lines read before it stay listed, even those not
// yet looked up when it struck: one repeat lies just before the end of the
// reader's first 64 KiB, another later, with many lines after it.
TEST(SweepFaultsTest, AReadErrorInTheDuplicatePassKeepsTheRepeatsReadBeforeIt) {
    std::string index = "[Cache]\r\n";
    const auto add_filler = [&index](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "F%05d=Filler%05d.txt\r\n", i, i);
            index += line;
        }
    };
    add_filler(0, 2728);
    index += "T1=Twice.unr\r\nT2=twice.UNR\r\n";
    ASSERT_LT(index.size(), 64u * 1024);
    add_filler(2728, 100);
    index += "L1=Late.unr\r\nL2=late.unr\r\n";
    add_filler(2828, 500);
    const std::vector<std::string> both = {"late.unr", "twice.unr"};
    bool struck_between = false;
    for (std::size_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        GameScene scene;
        scene.game_.MakeFolders();
        scene.game_.WriteIndexBytes(index);
        FaultyFileSystem faulty(*scene.file_system_);
        faulty.FailAt(n, FileOperation::kRead);
        try {
            scene.Sweep(faulty);
        } catch (const IoError&) {
        }
        if (!faulty.fault_injected()) break;
        const std::vector<std::string> names = scene.exceptions_.names();
        if (names == std::vector<std::string>{"twice.unr"}) {
            struck_between = true;
        } else if (!names.empty()) {
            EXPECT_EQ(names, both);
        }
    }
    EXPECT_TRUE(struck_between);
}

}  // namespace
}  // namespace stowfold::testing

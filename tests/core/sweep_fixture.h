#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/exception_list.h"
#include "core/run_sweep.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

inline constexpr KindSelection kAllSelected = {true, true, true, true, true};

// A game folder in a temporary folder, and a run of RunSweep over it
// through the host's file system, with the operations recorded.
class GameScene {
  public:
    GameScene();

    // The folders Cache, Maps, Music, Sounds, System and Textures.
    void MakeGameFolders();
    // Cache/cache.ini with the given bytes.
    void WriteIndex(const std::string& bytes);
    // "[Cache]" and the given lines, each ended by CR LF.
    void WriteIndexLines(const std::vector<std::string>& lines);
    // Cache/<key>.uxx holding "package <key>".
    void WriteCachedPackage(const std::string& key);

    // Runs RunSweep with the folder text "<game folder>System".
    void Sweep(const KindSelection& selections = kAllSelected);
    void Sweep(FileSystem& file_system, const KindSelection& selections = kAllSelected);
    void Sweep(FileSystem& file_system, const std::string& folder_text,
               const KindSelection& selections);

    std::filesystem::path Game(const std::string& relative) const { return dir_.path() / relative; }
    std::string Index() const;
    std::string GameText() const { return dir_.text(); }
    // The log lines from "Processing files....." to "Done", both left out.
    std::vector<std::string> ProcessingLines() const;

    TempDir dir_;
    std::unique_ptr<FileSystem> file_system_;
    std::unique_ptr<Locale> locale_;
    ExceptionList exceptions_;
    SweepShared shared_;
    std::vector<std::string> log_;
    int saves_ = 0;
    std::vector<std::pair<MessageKind, std::string>> boxes_;
};

class SweepTest : public ::testing::Test, public GameScene {};

}  // namespace stowfold::testing

/*
 * Sets up a game in a temporary folder and runs RunSweep over it with callbacks that record into
 * the scene. The shorter Sweep overloads fill in the host's file system and the game's folder text
 * and end in the longest one. Nothing here clears the log, the save count or the boxes, so a
 * second run on one scene adds to them.
 */
#include "tests/core/sweep_fixture.h"

#include <algorithm>

namespace stowfold::testing {

GameScene::GameScene()
    : game_(dir_.path(), SampleGame::Folders::kNone),
      file_system_(MakeHostFileSystem()),
      locale_(MakeHostLocale()),
      exceptions_(*locale_) {}

void GameScene::Sweep(const KindSelection& selections) { Sweep(*file_system_, selections); }

void GameScene::Sweep(FileSystem& file_system, const KindSelection& selections) {
    Sweep(file_system, game_.FolderText(), selections);
}

void GameScene::Sweep(FileSystem& file_system, const std::string& folder_text,
                      const KindSelection& selections) {
    SweepOperations operations;
    operations.add_log_line = [this](const std::string& line) { log_.push_back(line); };
    operations.save_settings = [this] { ++saves_; };
    operations.show_message = [this](MessageKind kind, const std::string& text) {
        boxes_.emplace_back(kind, text);
    };
    RunSweep(file_system, *locale_, folder_text, selections, check_, exceptions_, shared_,
             operations);
}

std::vector<std::string> GameScene::ProcessingLines() const {
    const auto begin = std::find(log_.begin(), log_.end(), "Processing files.....");
    const auto end = std::find(log_.begin(), log_.end(), "Done");
    // A run that stops before "Done", say on an IoError, gives this marker line, so it can't be
    // mistaken for a run that had nothing to process.
    if (begin == log_.end() || end == log_.end() || end < begin) return {"<no processing>"};
    return std::vector<std::string>(begin + 1, end);
}

}  // namespace stowfold::testing

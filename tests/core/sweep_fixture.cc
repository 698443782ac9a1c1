#include "tests/core/sweep_fixture.h"

#include <algorithm>

namespace stowfold::testing {

GameScene::GameScene()
    : file_system_(MakeHostFileSystem()), locale_(MakeHostLocale()), exceptions_(*locale_) {}

void GameScene::MakeGameFolders() {
    for (const char* folder : {"Cache", "Maps", "Music", "Sounds", "System", "Textures"}) {
        std::filesystem::create_directories(Game(folder));
    }
}

void GameScene::WriteIndex(const std::string& bytes) {
    WriteFileBytes(Game("Cache/cache.ini"), bytes);
}

void GameScene::WriteIndexLines(const std::vector<std::string>& lines) {
    std::string bytes = "[Cache]\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    WriteIndex(bytes);
}

void GameScene::WriteCachedPackage(const std::string& key) {
    WriteFileBytes(Game("Cache/" + key + ".uxx"), "package " + key);
}

void GameScene::Sweep(const KindSelection& selections) { Sweep(*file_system_, selections); }

void GameScene::Sweep(FileSystem& file_system, const KindSelection& selections) {
    Sweep(file_system, dir_.text() + "System", selections);
}

void GameScene::Sweep(FileSystem& file_system, const std::string& folder_text,
                      const KindSelection& selections) {
    SweepOperations operations;
    operations.add_log_line = [this](const std::string& line) { log_.push_back(line); };
    operations.save_settings = [this] { ++saves_; };
    operations.show_message = [this](MessageKind kind, const std::string& text) {
        boxes_.emplace_back(kind, text);
    };
    RunSweep(file_system, *locale_, folder_text, selections, exceptions_, shared_, operations);
}

std::string GameScene::Index() const { return ReadFileBytes(Game("Cache/cache.ini")); }

std::vector<std::string> GameScene::ProcessingLines() const {
    const auto begin = std::find(log_.begin(), log_.end(), "Processing files.....");
    const auto end = std::find(log_.begin(), log_.end(), "Done");
    if (begin == log_.end() || end == log_.end() || end < begin) return {"<no processing>"};
    return std::vector<std::string>(begin + 1, end);
}

}  // namespace stowfold::testing

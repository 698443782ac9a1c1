/*
 * Builds a game folder on disk and runs the real program over it. The index is written and read as
 * raw bytes, so a test decides its line ends and any broken content itself. Sweeps of one
 * SmallGame share a config folder, so what one run saves there is present for the next.
 */
#include "tests/robustness/small_game.h"

namespace stowfold::testing {

SmallGame::SmallGame() : SmallGame(std::filesystem::path()) {}

// scratch_ is declared before folder_ and so is already built when its path is used here.
SmallGame::SmallGame(const std::filesystem::path& parent)
    : folder_((parent.empty() ? scratch_.path() : parent) / "UT") {
    for (const char* name : {"Cache", "Maps", "Music", "Sounds", "System", "Textures"}) {
        std::filesystem::create_directories(folder_ / name);
    }
}

void SmallGame::WriteIndex(const std::string& bytes) const {
    WriteFileBytes(At("Cache/cache.ini"), bytes);
}

void SmallGame::WriteIndexLines(const std::vector<std::string>& lines) const {
    // {"a", "b"} becomes "[Cache]\r\na\r\nb\r\n"; no lines leave just the section.
    std::string bytes = "[Cache]\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    WriteIndex(bytes);
}

std::string SmallGame::Index() const { return ReadFileBytes(At("Cache/cache.ini")); }

SweepOutput SmallGame::Sweep(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all = arguments;
    all.push_back((folder_ / "System").string());
    return RunSweepBinary(all, scratch_.path() / "config", scratch_.path());
}

std::vector<std::string> LinesOf(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last '\n' is dropped: "a\nb" gives only "a".
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(out.substr(start, end - start));
    }
    return lines;
}

}  // namespace stowfold::testing

/*
 * Builds a small game folder on disk for the run tests and reads back what a run left there. The
 * constructor creates the folders that the other methods write into.
 */
#include "tests/ui/sample_game.h"

#include "tests/support/temp_dir.h"

namespace stowfold::testing {

SampleGame::SampleGame(const std::filesystem::path& root) : folder_(root / "UT") {
    for (const char* name : {"Cache", "Maps", "Music", "Sounds", "System", "Textures"}) {
        std::filesystem::create_directories(folder_ / name);
    }
}

std::string SampleGame::FolderText() const { return (folder_ / "System").string(); }

void SampleGame::WriteIndex(const std::vector<std::string>& lines) const {
    WriteFileBytes(folder_ / "Cache" / "cache.ini", IndexBytes(lines));
}

std::string SampleGame::ReadIndex() const { return ReadFileBytes(folder_ / "Cache" / "cache.ini"); }

void SampleGame::AddCachedPackage(const std::string& key) const {
    // The content names the key, so K1.uxx holds "package K1" and packages of different keys can
    // be told apart.
    WriteFileBytes(folder_ / "Cache" / (key + ".uxx"), "package " + key);
}

bool SampleGame::Holds(const std::filesystem::path& relative) const {
    return std::filesystem::exists(folder_ / relative);
}

// {"K1=DM-A.unr"} gives "[Cache]\r\nK1=DM-A.unr\r\n"; no lines give the header alone.
std::string IndexBytes(const std::vector<std::string>& lines) {
    std::string bytes = "[Cache]\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

}  // namespace stowfold::testing

/*
 * Lays out a small game folder on disk and reads and writes its index and cached packages. Paths
 * are built from folder_, which lies either in a temporary folder the object owns or below a
 * parent that the caller must keep alive.
 */
#include "tests/support/sample_game.h"

namespace stowfold::testing {

// own_parent_ is declared before folder_ and so is constructed first; swapping the two members
// would read the path of a folder that does not exist yet.
SampleGame::SampleGame() : own_parent_(std::in_place), folder_(own_parent_->path() / "UT") {
    MakeFolders();
}

SampleGame::SampleGame(const std::filesystem::path& parent, Folders folders)
    : folder_(parent / "UT") {
    if (folders == Folders::kAllSix) MakeFolders();
}

void SampleGame::MakeFolders() const {
    for (const char* name : {"Cache", "Maps", "Music", "Sounds", "System", "Textures"}) {
        // Also makes the game folder above, and accepts folders that exist, so MakeFolders can be
        // called again.
        std::filesystem::create_directories(folder_ / name);
    }
}

void SampleGame::WriteIndex(const std::vector<std::string>& lines) const {
    WriteIndexBytes(IndexBytes(lines));
}

void SampleGame::WriteIndexBytes(const std::string& bytes) const {
    WriteFileBytes(folder_ / "Cache" / "cache.ini", bytes);
}

std::string SampleGame::ReadIndex() const { return ReadFileBytes(folder_ / "Cache" / "cache.ini"); }

void SampleGame::AddCachedPackage(const std::string& key) const {
    AddCachedPackage(key, "package " + key);
}

void SampleGame::AddCachedPackage(const std::string& key, const std::string& bytes) const {
    WriteFileBytes(folder_ / "Cache" / (key + ".uxx"), bytes);
}

bool SampleGame::Holds(const std::filesystem::path& relative) const {
    return std::filesystem::exists(At(relative));
}

std::string IndexBytes(const std::vector<std::string>& lines) {
    std::string bytes = "[Cache]\r\n";
    // A single line "A=B.u" gives "[Cache]\r\nA=B.u\r\n"; an empty list gives the header alone.
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

}  // namespace stowfold::testing

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace stowfold::testing {

// A game folder "UT" for a test: its six folders (Cache, Maps, Music,
// Sounds, System, Textures), the cache index and the cached packages,
// written and read with std::filesystem.
class SampleGame {
  public:
    enum class Folders { kAllSix, kNone };

    // Below a temporary folder of its own, removed with it.
    SampleGame();
    // Below `parent` (a test's temporary folder, a mount); with kNone the
    // game folder and its six folders are left for the test to make.
    explicit SampleGame(const std::filesystem::path& parent, Folders folders = Folders::kAllSix);
    SampleGame(const SampleGame&) = delete;
    SampleGame& operator=(const SampleGame&) = delete;

    // Makes the six folders, and the game folder above them.
    void MakeFolders() const;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path At(const std::filesystem::path& relative) const {
        return folder_ / relative;
    }
    // The game's System folder as the user types it into UTFolder.
    std::string FolderText() const { return At("System").string(); }
    // The game folder as a run names it in its log: with a separator at its end.
    std::string RunForm() const { return At("").string(); }

    // Writes cache.ini: the header, then each line, every one ended by CR LF.
    void WriteIndex(const std::vector<std::string>& lines) const;
    void WriteIndexBytes(const std::string& bytes) const;
    std::string ReadIndex() const;
    // Puts the cached package of `key` into the Cache folder; its bytes are
    // "package <key>" unless given.
    void AddCachedPackage(const std::string& key) const;
    void AddCachedPackage(const std::string& key, const std::string& bytes) const;
    bool Holds(const std::filesystem::path& relative) const;

  private:
    std::optional<TempDir> own_parent_;
    std::filesystem::path folder_;
};

// The bytes of an index file with the header and these lines, CR LF each.
std::string IndexBytes(const std::vector<std::string>& lines);

}  // namespace stowfold::testing

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace stowfold::testing {

// A game folder "UT" below `root` with the six folders the run checks.
class SampleGame {
  public:
    explicit SampleGame(const std::filesystem::path& root);

    const std::filesystem::path& folder() const { return folder_; }
    // The game's System folder as the user types it into UTFolder.
    std::string FolderText() const;

    // Writes cache.ini: the header, then each line, every one ended by CR LF.
    void WriteIndex(const std::vector<std::string>& lines) const;
    std::string ReadIndex() const;
    // Puts the cached package of `key` into the Cache folder.
    void AddCachedPackage(const std::string& key) const;
    bool Holds(const std::filesystem::path& relative) const;

  private:
    std::filesystem::path folder_;
};

// The bytes of an index file with the header and these lines, CR LF each.
std::string IndexBytes(const std::vector<std::string>& lines);

}  // namespace stowfold::testing

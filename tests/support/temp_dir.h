#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace stowfold::testing {

// A fresh folder below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as the program's own text, with a separator at its end.
    std::string text() const;

  private:
    std::filesystem::path path_;
};

// The names in a folder, sorted by their bytes.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// Writes bytes to a file, making its folders; reads them back.
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFileBytes(const std::filesystem::path& file);

}  // namespace stowfold::testing

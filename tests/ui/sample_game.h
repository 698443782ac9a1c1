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

// Points XDG_CONFIG_HOME at a folder for the object's life, so that the
// POSIX settings store reads and writes `folder`/stowfold/user.reg.
class ScopedConfigHome {
  public:
    explicit ScopedConfigHome(const std::filesystem::path& folder);
    ~ScopedConfigHome();
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

    std::filesystem::path StoreFile() const;
    // Writes the store file with the Stowfold key holding these value
    // lines, each as the store file writes it ("\"CopyMaps\"=dword:00000001").
    void WriteStore(const std::vector<std::string>& value_lines) const;
    std::string ReadStore() const;

  private:
    std::filesystem::path folder_;
    bool had_previous_ = false;
    std::string previous_;
};

// The seven values of a key saved with these choices, as store file lines.
std::vector<std::string> StoredValues(bool copy, const std::string& ut_dir,
                                      const std::string& exceptions_str);

}  // namespace stowfold::testing

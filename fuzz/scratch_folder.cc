/*
 * Provides one scratch folder per process and the check that stops a fuzz target. Root makes the
 * folder and removes it in its destructor; the static in ScratchRoot creates it on first use and
 * keeps it until exit.
 */
#include "fuzz/scratch_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace stowfold::fuzz {
namespace {

class Root {
  public:
    Root() {
        std::error_code ignored;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base = access(shm.c_str(), W_OK | X_OK) == 0
                                               ? shm
                                               : std::filesystem::temp_directory_path(ignored);
        // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the real path.
        std::string pattern = (base / "stowfold-fuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
        path_ = pattern;
    }
    ~Root() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& ScratchRoot() {
    static const Root root;
    return root.path();
}

void MakeEmptyFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
}

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::fflush(stderr);
    // abort runs no static destructors, so the failing input's scratch files stay behind.
    abort();
}

}  // namespace stowfold::fuzz

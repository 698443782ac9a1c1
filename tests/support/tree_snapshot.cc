/*
 * Walks a folder to its full depth and reads the files in it, so that a changed name or byte shows
 * as a difference between two snapshots; the root itself has no entry.
 */
#include "tests/support/tree_snapshot.h"

#include "tests/support/temp_dir.h"

namespace stowfold::testing {

TreeSnapshot SnapshotOf(const std::filesystem::path& root) {
    TreeSnapshot snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        snapshot[relative] = entry.is_directory() ? "<folder>" : ReadFileBytes(entry.path());
    }
    return snapshot;
}

}  // namespace stowfold::testing

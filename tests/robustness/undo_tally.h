#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/tree_snapshot.h"

namespace stowfold::testing {

// Where the kills before an undo landed, and what the undo made of them.
struct UndoTally {
    int kills = 0;
    int fully_restored = 0;
    int nothing_to_undo = 0;
    std::size_t packages_restored = 0;

    void Print(const char* what) const {
        std::printf(
            "%s: %d kill points, %d trees restored byte for byte (%d with nothing to undo), "
            "%zu packages moved back\n",
            what, kills, fully_restored, nothing_to_undo, packages_restored);
    }
};

// The game folder as the run found it, but for the working file that a
// killed run may leave, which an undo does not touch.
inline TreeSnapshot GameTree(const std::filesystem::path& game) {
    TreeSnapshot tree = SnapshotOf(game);
    tree.erase("Cache/cache.new");
    return tree;
}

// The first few paths at which two trees differ, or an empty text.
inline std::string Differences(const TreeSnapshot& expected, const TreeSnapshot& actual) {
    std::string differences;
    int shown = 0;
    for (const auto& [path, bytes] : expected) {
        const auto found = actual.find(path);
        if (found != actual.end() && found->second == bytes) continue;
        if (++shown <= 5) differences += (found == actual.end() ? " missing " : " changed ") + path;
    }
    for (const auto& [path, bytes] : actual) {
        if (expected.count(path) == 0 && ++shown <= 10) differences += " added " + path;
    }
    return differences;
}

inline std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace stowfold::testing

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/package_kind.h"

namespace stowfold::testing {

// A game folder made from a seed, of every sort a run can meet: lines of
// every kind and of none, keys and names in several cases, repeated names,
// empty lines and names, lines without "=", keys and names that are no plain
// file names, cached packages present or missing, destinations taken (in
// another case, or by a folder), a missing kind folder or index, a read-only
// index or working file, other line ends, a Ctrl-Z, and a random choice of
// kinds and exceptions.
struct GeneratedGame {
    std::string index;  // the bytes of cache.ini, when it is written
    bool index_written = true;
    bool index_read_only = false;
    bool working_file_read_only = false;  // a read-only cache.new stands there
    std::vector<std::string> missing_folders;
    std::vector<std::pair<std::string, std::string>> files;  // path below the game, bytes
    std::vector<std::string> folders;                        // below the game
    KindSelection selection{};
    std::vector<std::string> exceptions;

    // Writes the game into `folder` (which exists and is empty).
    void Write(const std::filesystem::path& folder) const;
};

// With `one_spelling`, every key is written in one case only, as the game
// writes them: a package moved back then returns under the very name it had.
GeneratedGame GenerateGame(std::uint32_t seed, bool one_spelling);

}  // namespace stowfold::testing

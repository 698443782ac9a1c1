#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace stowfold::testing {

// Everything below a folder, for comparing a tree byte for byte: each file's
// bytes and each folder (as "<folder>") by its path below the folder, with
// "/" between names.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot SnapshotOf(const std::filesystem::path& root);

}  // namespace stowfold::testing

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace stowfold::bench {

// The order in which the index lists its names.
enum class NameOrder {
    kAscending,
    kRandom,      // a fixed shuffle of the lines
    kDescending,  // every name's lines after those of the names above it
};

struct SampleGameShape {
    std::size_t lines = 10'000;
    // Every this many lines the name of an earlier line comes again (0: never).
    std::size_t repeat_every = 0;
    // Every this many lines the cached file is missing (0: never; 1: none made).
    std::size_t missing_every = 0;
    // When not 0, the lines hold this many names, each on lines / names
    // lines, in `order`, with an extension of no package kind.
    std::size_t names = 0;
    NameOrder order = NameOrder::kAscending;
    // Cached files are empty rather than holding a few bytes.
    bool empty_packages = false;
};

// Makes a game folder at `root` (which ends in "/"): the six folders, a
// cache index of `shape.lines` entries with 32-hex-digit keys and names of
// all five kinds in turn (or of the shape's names), and a small cached
// package (version 69, its GUID the key) for each present key. Returns the
// size of the index in bytes.
std::uint64_t MakeSampleGame(const std::string& root, const SampleGameShape& shape);

// Removes the folder and everything in it.
void RemoveTree(const std::string& root);

}  // namespace stowfold::bench

#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/package_kind.h"
#include "tests/support/sample_game.h"

namespace stowfold::testing {

// A generated game folder of many cached packages with every fate a line can
// meet in a sweep run by the arguments of SweepArguments(): moved into each
// selected kind's folder, of a kind not selected, blocked by a file already
// at its destination, of no kind, listed by --except, repeated (in another
// case) and so listed by the run, and a line whose package is missing.
class LargeGame {
  public:
    // A sample game below `parent`. A kind folder named in `elsewhere` is
    // made as a symlink to a folder of that name below `elsewhere_root`, so
    // that its moves cross to that file system.
    LargeGame(const std::filesystem::path& parent, std::size_t lines,
              std::vector<std::string> elsewhere = {}, std::filesystem::path elsewhere_root = {});

    const std::filesystem::path& folder() const { return game_.folder(); }

    // Writes the folders, the cached packages, the blockers and cache.ini.
    void Write() const;

    // The arguments of stowfold-sweep for this game.
    std::vector<std::string> SweepArguments() const;
    // The same for a run of RunSweep: the folder text, the selected kinds and
    // the names that --except gives.
    std::string FolderText() const { return game_.FolderText(); }
    static KindSelection Selection() { return {true, true, true, false, true}; }
    const std::vector<std::string>& listed() const { return listed_; }
    // Failed moves that a whole run logs: the blocked packages.
    std::size_t blocked_count() const;

    const std::string& OldIndex() const { return old_index_; }
    // cache.ini after a run that completed with every package where it belongs.
    std::string FinalIndex() const;

    // What a look at the folders found.
    struct State {
        std::size_t cached = 0;             // packages only in the cache
        std::size_t moved = 0;              // packages only at their destination
        std::size_t both = 0;               // packages in both places, the same bytes
        std::vector<std::string> problems;  // lost, altered or misplaced files
        bool index_is_old = false;          // cache.ini holds the old index
        bool index_is_final = false;        // it holds FinalIndex()
    };
    State Inspect() const;
    // The index lists exactly the lines whose package is in the cache, in
    // their old order; an empty text when it does, otherwise what is wrong.
    std::string IndexMatchesCache() const;
    // The lines of packages still in the cache that the index no longer
    // lists: packages orphaned.
    std::vector<std::string> OrphanedLines() const;
    // Names in the kind folders that no package put there (a half-made copy).
    std::vector<std::string> StrayFiles() const;

    std::size_t package_count() const { return packages_.size(); }

  private:
    struct Package {
        std::string key;
        std::string line;         // its line in cache.ini
        std::string content;      // its bytes
        std::string destination;  // below the game folder; empty when it never moves
        std::string blocker;      // bytes of a file at the destination, when one stands there
    };

    std::filesystem::path Cached(const Package& package) const;

    SampleGame game_;
    std::vector<std::string> elsewhere_;
    std::filesystem::path elsewhere_root_;
    std::vector<Package> packages_;
    std::vector<std::string> lines_;   // every entry line, in order
    std::vector<std::string> listed_;  // names given to --except
    std::string old_index_;
};

}  // namespace stowfold::testing

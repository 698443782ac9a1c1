#pragma once

#include <cstddef>
#include <cstdio>

#include "tests/robustness/large_game.h"

namespace stowfold::testing {

// Where the kills of a crash-point suite landed, to show that they spread
// over the run.
struct KillTally {
    int before_any_move = 0;
    int while_moving = 0;
    int after_replacing = 0;
    int not_killed = 0;
    std::size_t stray_files = 0;
    std::size_t in_both_places = 0;

    // One kill, by what it left: `killed` is false when the run ended first.
    void Count(bool killed, const LargeGame::State& state) {
        if (!killed) {
            ++not_killed;
        } else if (state.index_is_final) {
            ++after_replacing;
        } else if (state.moved + state.both == 0) {
            ++before_any_move;
        } else {
            ++while_moving;
        }
        in_both_places += state.both;
    }

    void Print(const char* what) const {
        std::printf(
            "%s: %d kills before any move, %d while moving, %d after the index was replaced, "
            "%d runs ended first; %zu packages left in both places, %zu stray files\n",
            what, before_any_move, while_moving, after_replacing, not_killed, in_both_places,
            stray_files);
    }
};

}  // namespace stowfold::testing

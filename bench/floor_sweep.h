#pragma once

#include <string>

namespace stowfold::bench {

// The least a sweep that moves every package could do, by a bare loop:
// one read of the index, one rename per entry into its kind's folder, one
// write (and sync) of an index-sized working file renamed over the index.
void FloorSweep(const std::string& root);

}  // namespace stowfold::bench

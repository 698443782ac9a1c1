#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stowfold {

// The index text `current` with each of `lines` that it does not already
// hold as an entry line appended, CR LF ended, before the first Ctrl-Z (where
// the reader's text ends), so that the game reads them; a text without
// entries gets the "[Cache]" header first. Every byte of `current` is kept.
// Returns `current` unchanged when there is nothing to add.
std::string IndexWithLines(std::string_view current, const std::vector<std::string>& lines);

}  // namespace stowfold

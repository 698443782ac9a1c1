#pragma once

#include <cstddef>
#include <string>

namespace stowfold::bench {

// Writes the store file below `config_home` ("stowfold/user.reg") holding
// the program's seven values (every kind selected, no exception) after
// `other_keys` keys of some other program, two values each.
void WriteStoreFile(const std::string& config_home, std::size_t other_keys);

}  // namespace stowfold::bench

#pragma once

#include <functional>
#include <string>

#include "core/game_folder.h"
#include "core/package_kind.h"
#include "platform/file_system.h"

namespace stowfold {

// The folder checks of a run, in their order: the game folder, the folders
// of the selected kinds (Maps, Music, Textures, Sounds, System), the cache
// index. Every check runs; each failing one logs its line at once.
// True iff all passed.
bool ValidateGameFolder(FileSystem& file_system, const GamePaths& paths,
                        const KindSelection& selected,
                        const std::function<void(const std::string&)>& log);

}  // namespace stowfold

#pragma once

#include <string>

#include "platform/locale.h"

namespace stowfold {

// The folder text that Browse makes of the chosen file's full path. The
// path is searched, in a copy lowered by `locale`, for separator "system"
// separator "unrealtournament.exe"; from the separator and "system" on (in
// the path's own case) at most 50 characters go, so choosing the game's
// executable gives the System folder that holds it. Without the pattern the
// text is the folder that holds the chosen file (the path up to its last
// separator), or empty when the path has no separator.
std::string FolderTextOfChosenFile(const std::string& chosen_path, char separator,
                                   const Locale& locale);

}  // namespace stowfold

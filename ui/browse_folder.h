#pragma once

#include <string>

#include "platform/file_system.h"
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

// The file that Browse's dialog is to propose, and so the folder it opens
// on: `last_file` (a bare name until a file is chosen, then the full path
// of the last one chosen), or, when the folder text names a folder that
// exists, that file's name in that folder. The text is the System folder
// that holds the game's executable, and it is what the user sees now, so it
// wins over the folder of an earlier choice.
std::string ProposedDialogFile(const std::string& folder_text, const std::string& last_file,
                               FileSystem& file_system);

}  // namespace stowfold

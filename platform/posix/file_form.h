#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/posix/system_calls.h"

namespace stowfold::posix {

// What a file that takes another's place keeps of it, so that the game (or
// the player) can still write the file after a run as root, and a file that
// a symbolic link stands for stays behind its link.

// The file that `host_path` stands for: the end of its chain of symbolic
// links, relative links read from their own folder; `host_path` itself
// when it is no link, or when the chain is too long to be followed.
std::string FileBehindLinks(const std::string& host_path);

// Puts the closed, synced host file `replacement` in the place of
// `target` in one step (the folder synced), keeping the old file's form:
// its permission bits and, as root, its owner and group (TakeFormOf); and
// when `target` is a symbolic link, the link stays and the file behind it
// is replaced: by a rename where both are on one file system, else by a
// copy made beside that file (a part-copy), synced and renamed over it,
// after which `replacement` is removed. False, with the old file as it was,
// when any step fails; `replacement` is then left where it was.
bool ReplaceKeepingForm(SystemCalls& calls, const std::string& replacement,
                        const std::string& target);

// Gives the open file the permission bits of the file `old` describes and,
// when this process runs as root, its owner and group where the host lets
// it. True when the permission bits were given.
bool TakeFormOf(int fd, const struct stat& old);

}  // namespace stowfold::posix

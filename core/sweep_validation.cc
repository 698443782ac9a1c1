/*
 * Looks up the paths that GamePaths builds and turns each one missing into a log line and a false
 * result, through existence queries alone.
 */
#include "core/sweep_validation.h"

#include <array>

namespace stowfold {

namespace {

// Checks run in this order, which differs from the processing order.
constexpr std::array<PackageKind, kKindCount> kValidationOrder = {
    PackageKind::kMaps, PackageKind::kMusic, PackageKind::kTextures, PackageKind::kSounds,
    PackageKind::kSystem};

}  // namespace

bool ValidateGameFolder(FileSystem& file_system, const GamePaths& paths,
                        const KindSelection& selected,
                        const std::function<void(const std::string&)>& log) {
    bool valid = true;
    // No early return here: with two kinds selected, a missing game folder can give four lines,
    // its own, two for the kinds and one for the index.
    if (!file_system.FolderExists(paths.GameFolder())) {
        log(MissingGameFolderLine(paths.GameFolder()));
        valid = false;
    }
    for (PackageKind kind : kValidationOrder) {
        // An unselected kind's missing folder is neither logged nor counted as a failure.
        if (!selected[IndexOf(kind)]) continue;
        if (!file_system.FolderExists(paths.KindFolderInCheck(kind))) {
            log(MissingKindFolderLine(kind, paths.GameFolder()));
            valid = false;
        }
    }
    // Needed whatever the selection, even an empty one.
    if (!file_system.FileExists(paths.IndexInCheck())) {
        log("Cache file not found");
        valid = false;
    }
    return valid;
}

}  // namespace stowfold

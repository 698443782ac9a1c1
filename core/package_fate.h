#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/package_header.h"
#include "platform/file_system.h"

namespace stowfold {

// Whether a run looks at the packages' headers before it moves them.
enum class PackageCheck { kOff, kOn };

// What became of a cached package whose kind is selected and whose move was
// due. Only kMoved and kDestinationTaken happen with the check off.
enum class MoveFate {
    kMoved,             // it stands at its destination
    kDestinationTaken,  // not moved: the move failed (a file is there, or the
                        // key or name is no plain file name)
    kDamaged,           // not moved: not a package, or its GUID is not its key
    kAlreadyInstalled,  // deleted: the destination holds the same bytes
    kOtherVersion,      // not moved: the destination holds another version
};

// The log line's ending after the label and the name, " - copied" and the rest.
std::string_view LogEnding(MoveFate fate);
// True for the fates that make the run end with the warning.
constexpr bool IsRunError(MoveFate fate) {
    return fate == MoveFate::kDestinationTaken || fate == MoveFate::kDamaged;
}
// True when the package is still in the cache, so that its index line stays.
constexpr bool StaysCached(MoveFate fate) {
    return fate != MoveFate::kMoved && fate != MoveFate::kAlreadyInstalled;
}

// Moves a cached package to its destination, never replacing anything: the
// run with the check off. The key and the destination's name are plain file
// names, here and below.
MoveFate MovePackageByName(FileSystem& file_system, const std::string& cached,
                           const std::string& destination);

// The same with the check on, `header` being what the cached package's
// header read gave (core/package_file.h): refuses a file that is not a
// package or, when `key` is a GUID key, whose GUID is not the key; and when
// the destination turns out to be taken, reads its header: the same GUID and
// the same bytes make the cached copy redundant, and it is deleted; another
// GUID is another version, and both stay.
MoveFate MoveCheckedPackage(FileSystem& file_system, const std::optional<PackageHeader>& header,
                            std::string_view key, const std::string& cached,
                            const std::string& destination);

}  // namespace stowfold

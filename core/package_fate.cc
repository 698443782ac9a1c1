#include "core/package_fate.h"

#include <optional>

#include "core/package_file.h"
#include "core/package_header.h"

namespace stowfold {

namespace {

// What the taken destination holds, beside a cached package of `guid`.
MoveFate FateBesideInstalled(FileSystem& file_system, const PackageGuid& guid,
                             const std::string& cached, const std::string& destination) {
    // The move may have failed for another reason than a file in the way.
    if (!file_system.FileExists(destination)) return MoveFate::kDestinationTaken;
    const std::optional<PackageHeader> installed = ReadPackageHeader(file_system, destination);
    if (!installed) return MoveFate::kDestinationTaken;
    if (installed->guid != guid) return MoveFate::kOtherVersion;
    // The installed name may lead to the cached file itself (a link):
    // deleting that would take the package from both places.
    if (CompareFiles(file_system, cached, destination) != FileComparison::kSameBytes) {
        return MoveFate::kDestinationTaken;
    }
    return file_system.Remove(cached) ? MoveFate::kAlreadyInstalled : MoveFate::kDestinationTaken;
}

}  // namespace

std::string_view LogEnding(MoveFate fate) {
    switch (fate) {
        case MoveFate::kMoved:
            return " - copied";
        case MoveFate::kDestinationTaken:
            return " - error (file exists)";
        case MoveFate::kDamaged:
            return " - error (damaged package)";
        case MoveFate::kAlreadyInstalled:
            return " - already installed";
        case MoveFate::kOtherVersion:
            return " - kept (another version installed)";
    }
    return {};
}

MoveFate MovePackageByName(FileSystem& file_system, const std::string& cached,
                           const std::string& destination) {
    return file_system.MoveWithoutReplacing(cached, destination) ? MoveFate::kMoved
                                                                 : MoveFate::kDestinationTaken;
}

MoveFate MoveCheckedPackage(FileSystem& file_system, const std::optional<PackageHeader>& header,
                            std::string_view key, const std::string& cached,
                            const std::string& destination) {
    if (!header) return MoveFate::kDamaged;
    // A key of another form than a GUID's is taken as it is.
    if (!GuidMatchesKey(header->guid, key) && IsGuidKey(key)) return MoveFate::kDamaged;
    if (file_system.MoveWithoutReplacing(cached, destination)) return MoveFate::kMoved;
    return FateBesideInstalled(file_system, header->guid, cached, destination);
}

}  // namespace stowfold

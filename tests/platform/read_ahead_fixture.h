#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <string>

#include "platform/posix/folder_listing.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_io.h"

namespace stowfold::posix {

// The folder held open, as the file system holds the folders it reads ahead in.
inline UniqueFd HeldFolder(const std::filesystem::path& folder) {
    return OpenFile(folder.string(), O_PATH | O_DIRECTORY);
}

// Entries a read-ahead must leave to its owner, made in `cache` and listed as
// what they were when the folder was read: a folder, a link to `linked`, a
// second name "Twin.uxx" for `twinned`, a name gone since, and a name that
// became a folder.
inline void AddEntriesLeftToTheOwner(const std::filesystem::path& cache, const std::string& linked,
                                     const std::string& twinned, FolderListing& listing) {
    std::filesystem::create_directory(cache / "Sub");
    ASSERT_TRUE(listing.Add("Sub", EntryType::kFolder));
    std::filesystem::create_symlink(linked, cache / "Link.uxx");
    ASSERT_TRUE(listing.Add("Link.uxx", EntryType::kSymlink));
    std::filesystem::create_hard_link(cache / twinned, cache / "Twin.uxx");
    ASSERT_TRUE(listing.Add("Twin.uxx", EntryType::kFile));
    ASSERT_TRUE(listing.Add("Gone.uxx", EntryType::kFile));
    std::filesystem::create_directory(cache / "NowAFolder.uxx");
    ASSERT_TRUE(listing.Add("NowAFolder.uxx", EntryType::kFile));
}

}  // namespace stowfold::posix

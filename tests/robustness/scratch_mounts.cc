/*
 * Gives tests a file system of a chosen size, or one apart from the temporary folder, while other
 * processes keep their own view of the mounts. A ScratchTmpfs first moves the process into a
 * private mount namespace, then makes a folder and mounts a tmpfs on it. OtherFileSystemFolder
 * tries /dev/shm first and falls back to such a tmpfs. A failed namespace or mount step is kept as
 * a text for the caller to ask for, not thrown.
 */
#include "tests/robustness/scratch_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace stowfold::testing {
namespace {

// mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
// afterwards. An empty path means failure.
std::filesystem::path MakeFreshFolder(const std::filesystem::path& below) {
    std::string pattern = (below / "stowfold-robust-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool WriteText(const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    // A text this short stays in the stream's buffer, so a refusal by the kernel shows only once
    // it is flushed.
    return static_cast<bool>(out.flush());
}

// Enters a mount namespace of our own once; mounts made after it are seen by
// this process and its children only, and vanish with them.
bool EnterPrivateMountNamespace(std::string& why) {
    // -1 is not tried yet, 0 is failed, 1 is entered. It goes to 0 before the first attempt, so an
    // early return leaves it there and later calls repeat the stored failure without trying again.
    static int entered = -1;
    static std::string failure;
    if (entered < 0) {
        entered = 0;
        // Read before unshare: in a new user namespace without a map, both calls would give the
        // overflow id instead.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWNS) != 0) {
            // Without the right to mount here, a user namespace may give it.
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                failure = std::string("unshare: ") + std::strerror(errno);
                why = failure;
                return false;
            }
            // An unprivileged process may write gid_map only after setgroups is denied. Each map
            // holds one line such as "1000 1000 1", which maps a single id onto itself, so files
            // keep their owner.
            WriteText("/proc/self/setgroups", "deny");
            WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
            WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        }
        // The new namespace inherits how mounts propagate. Where / is shared, a later mount could
        // spread to the namespace it was copied from, so this must come before the first tmpfs.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure = std::string("making / private: ") + std::strerror(errno);
            why = failure;
            return false;
        }
        entered = 1;
    }
    why = failure;
    return entered == 1;
}

}  // namespace

bool SameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first;
    struct stat second;
    // A path that cannot be examined gives false as well, so false alone does not prove that there
    // are two file systems.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

ScratchTmpfs::ScratchTmpfs(std::size_t bytes) {
    if (!EnterPrivateMountNamespace(why_)) return;
    path_ = MakeFreshFolder(std::filesystem::temp_directory_path());
    if (path_.empty()) {
        why_ = "cannot make a mount point";
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_ = std::string("mount tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

ScratchTmpfs::~ScratchTmpfs() {
    // MNT_DETACH takes the mount away even while files on it are open. It must come before rmdir,
    // which fails on a folder that is still a mount point.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) rmdir(path_.c_str());
}

OtherFileSystemFolder::OtherFileSystemFolder() {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    const std::filesystem::path shm = "/dev/shm";
    if (access(shm.c_str(), W_OK | X_OK) == 0 && !SameFileSystem(shm, temp)) {
        path_ = MakeFreshFolder(shm);
        if (!path_.empty()) return;
    }
    tmpfs_ = std::make_unique<ScratchTmpfs>(64u << 20);
    if (!tmpfs_->mounted()) {
        why_ = "/dev/shm is not another file system, and " + tmpfs_->why();
        return;
    }
    path_ = tmpfs_->path() / "other";
    std::filesystem::create_directory(path_);
    owns_tmpfs_ = true;
}

OtherFileSystemFolder::~OtherFileSystemFolder() {
    // On the fallback path nothing is removed here: the files vanish when tmpfs_ is destroyed and
    // unmounted. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    if (!path_.empty() && !owns_tmpfs_) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace stowfold::testing

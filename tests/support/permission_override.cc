/*
 * Adjusts the calling thread's Linux capabilities so that file modes bind root too, either for an
 * object's life or for good. The temporary way clears only the effective bits and keeps the
 * permitted ones, which is what allows raising them again. The permanent way also clears the
 * permitted, inheritable and bounding sets. Callers that are not root are left unchanged and count
 * as bound.
 */
#include "tests/support/permission_override.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace stowfold::testing {
namespace {

constexpr int kOverrideCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

// The calling thread's capability sets.
struct Capabilities {
    // A pid of 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};

    bool Read() { return syscall(SYS_capget, &header, data) == 0; }
    bool Write() { return syscall(SYS_capset, &header, data) == 0; }
    // Each set is spread over 32-bit words: capability / 32 picks the word and the remainder picks
    // the bit. Capability 33, for example, is mask 2 in data[1].
    static unsigned Bit(int capability) { return 1u << (capability % 32); }
    bool Effective(int capability) const {
        return (data[capability / 32].effective & Bit(capability)) != 0;
    }
    void SetEffective(int capability, bool on) {
        if (on) {
            data[capability / 32].effective |= Bit(capability);
        } else {
            data[capability / 32].effective &= ~Bit(capability);
        }
    }
    void Clear(int capability) {
        SetEffective(capability, false);
        data[capability / 32].permitted &= ~Bit(capability);
        data[capability / 32].inheritable &= ~Bit(capability);
    }
};

bool SetOverrideEffective(bool on) {
    Capabilities capabilities;
    // The current sets are read first because capset replaces them whole; only the two override
    // bits may change.
    if (!capabilities.Read()) return false;
    for (int capability : kOverrideCapabilities) capabilities.SetEffective(capability, on);
    return capabilities.Write();
}

}  // namespace

WithoutPermissionOverride::WithoutPermissionOverride() {
    if (geteuid() != 0) return;
    binds_ = SetOverrideEffective(false);
    restore_ = binds_;
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
    // Capabilities belong to a thread, so the object must be destroyed on the thread that made it.
    // For a caller that is not root, restore_ is still false and nothing is raised.
    if (restore_) SetOverrideEffective(true);
}

bool DropPermissionOverride() {
    if (geteuid() != 0) return true;
    for (int capability : kOverrideCapabilities) {
        // Without this, a root process would get the capabilities back at exec, which refills its
        // permitted set from the bounding set. A drop cannot be undone, even if a later step
        // fails.
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
    }
    Capabilities capabilities;
    if (!capabilities.Read()) return false;
    for (int capability : kOverrideCapabilities) capabilities.Clear(capability);
    return capabilities.Write();
}

bool PermissionOverrideCanBeDropped() {
    if (geteuid() != 0) return true;
    Capabilities capabilities;
    // PR_CAPBSET_DROP requires CAP_SETPCAP in the effective set.
    return capabilities.Read() && capabilities.Effective(CAP_SETPCAP);
}

ModeRestorer::ModeRestorer(std::filesystem::path folder, mode_t mode) : folder_(std::move(folder)) {
    chmod(folder_.c_str(), mode);
}

ModeRestorer::~ModeRestorer() { chmod(folder_.c_str(), 0755); }

}  // namespace stowfold::testing

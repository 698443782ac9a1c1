#pragma once

#include <sys/types.h>

#include <filesystem>

namespace stowfold::testing {

// Root passes over file modes (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a
// test of what a mode refuses must set that power aside when it runs as
// root, as the CI machines do. Linux only, like the rest of the POSIX kit.

// While it lives, file modes bind the calling thread as they bind any user:
// root's power to pass over them is set aside, and taken up again when it
// goes. Root's other powers (owning any file, say) stay.
class WithoutPermissionOverride final {
  public:
    WithoutPermissionOverride();
    ~WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

    // False when the power could not be set aside: the modes may not bind.
    bool binds() const { return binds_; }

  private:
    bool binds_ = true;
    bool restore_ = false;
};

// Gives the power up for good, for this process and what it starts: for a
// child between fork and exec. True when the modes now bind.
bool DropPermissionOverride();
// True when DropPermissionOverride() can succeed here: not root, or root
// with the right to drop capabilities.
bool PermissionOverrideCanBeDropped();

// Gives a folder a mode for the life of a test, and puts 0755 back before
// the temporary folder that holds it is removed.
class ModeRestorer final {
  public:
    ModeRestorer(std::filesystem::path folder, mode_t mode);
    ~ModeRestorer();
    ModeRestorer(const ModeRestorer&) = delete;
    ModeRestorer& operator=(const ModeRestorer&) = delete;

  private:
    std::filesystem::path folder_;
};

}  // namespace stowfold::testing

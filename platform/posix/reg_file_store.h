#pragma once

#include <string>

#include "platform/settings_store.h"

namespace stowfold {

// The settings store kept in one file in registry-export text form (see
// reg_file_format.h). Keys are sections "[HKEY_CURRENT_USER\<path>]".
//
// A key opens when the file exists, parses, holds the key and may be read
// and written. Every write is a read-modify-write under an exclusive flock
// on "<file>.lock", written to a temporary file in the same folder, synced
// and renamed into place, so values that another process wrote since our
// open survive and no reader ever sees a half-written file. Reads take the
// file as it is at that moment. A file that does not parse is never written:
// OpenKey without create raises SettingsError naming the file and line;
// with create the key opens but every SetValue fails.
class RegFileStore final : public SettingsStore {
  public:
    // `file_path` is the store file; an empty path is a store that never opens.
    explicit RegFileStore(std::string file_path);

    bool OpenKey(const std::string& path, bool create) override;
    QueryStatus QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                           std::uint32_t* size) override;
    bool SetValue(const std::string& name, ValueType type, const unsigned char* data,
                  std::uint32_t size) override;
    void CloseKey() override;

  private:
    bool OpenExisting();
    bool OpenCreating();

    std::string file_path_;
    std::string section_;  // the open key's section name; empty when none is open
    bool key_open_ = false;
    bool file_damaged_ = false;  // opened for writing over a file that does not parse
};

// "$XDG_CONFIG_HOME/stowfold/user.reg", or "$HOME/.config/stowfold/user.reg"
// when XDG_CONFIG_HOME is unset, empty or not absolute; empty when no home
// folder is known.
std::string StoreFilePathFromEnvironment();

}  // namespace stowfold

#pragma once

#include <memory>
#include <string>

#include "platform/posix/posix_io.h"
#include "platform/posix/reg_file_format.h"
#include "platform/posix/system_calls.h"
#include "platform/settings_store.h"

namespace stowfold::posix {

// The settings store kept in one file in registry-export text form (see
// reg_file_format.h). Keys are sections "[HKEY_CURRENT_USER\<path>]".
//
// A key opens when the file exists, parses, holds the key and may be read
// and written. The file is read once when the key opens; reads answer from
// that copy, which holds this object's own writes too. A key opened for
// reading keeps only itself and the keys below it in its copy.
//
// A key opened for writing reaches the file as a whole or not at all. The
// exclusive flock on "<file>.lock" is taken when the key is opened with
// create (or at the first write to a key opened without it) and held until
// the key is closed, so the copy is read under the lock and values that
// another process wrote before our open survive. The file is read once
// and written once a step, whatever else it holds: each SetValue counts
// what the copy will take in the file (by the change in size that the one
// value makes) and makes room for that in the step's temporary file in the
// same folder (in whole blocks of 4 KiB where the file size limit allows,
// so that most values need no room of their own), so that a value the disk
// has no room for fails there and leaves the copy as it was before that
// value; CloseKey (and the
// destructor) formats the copy once, piece by piece, into that file, syncs
// it, renames it over the store file and syncs the folder, so a crash in
// mid-step leaves the old file untouched. A CloseKey whose write, sync or rename fails removes the
// temporary file, leaves the old file as it was and returns false.
//
// A file that does not parse is never written: OpenKey without create
// raises SettingsError naming the file and line; with create the key opens
// but every SetValue fails.
class RegFileStore final : public SettingsStore {
  public:
    // `file_path` is the store file; an empty path is a store that never
    // opens. The file is synced, renamed and removed through `calls`.
    explicit RegFileStore(std::string file_path,
                          std::shared_ptr<SystemCalls> calls = std::make_shared<SystemCalls>());
    ~RegFileStore() override;
    RegFileStore(const RegFileStore&) = delete;
    RegFileStore& operator=(const RegFileStore&) = delete;

    bool OpenKey(const std::string& path, bool create) override;
    QueryStatus QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                           std::uint32_t* size) override;
    bool SetValue(const std::string& name, ValueType type, const unsigned char* data,
                  std::uint32_t size) override;
    bool CloseKey() override;

  private:
    bool OpenExisting();
    bool OpenCreating();
    // Takes the lock, removes the temporary files of writers that died
    // holding it, and reads the file into `model_`. True when the file
    // parsed or is missing; otherwise the lock is let go again, and
    // `file_damaged_` is set when the file does not parse.
    bool LockAndLoad();
    // The open key in `model_`, found once a copy is read; null while the
    // key is there only as the parent of another.
    RegKey* OpenedKey();
    void FindOpenedKey();
    // Makes room for `size` bytes, what `model_` will take in the file, in
    // the temporary file `pending_`, which is made on first use.
    bool ReservePending(std::size_t size);
    // Makes room for at least `size` bytes in `fd`, and notes how much.
    bool Reserve(int fd, std::size_t size);
    // Ends the step: the pending file is written, synced and renamed into
    // place, and the lock let go. False when the pending file could not be
    // written, synced or renamed: it is removed and the store file stays as
    // it was.
    bool FinishWriting();

    std::string file_path_;
    std::shared_ptr<SystemCalls> calls_;
    std::string section_;  // the open key's section name; empty when none is open
    bool key_open_ = false;
    bool file_damaged_ = false;        // opened for writing over a file that does not parse
    RegFile model_;                    // the file as read at the open, with our writes
    std::size_t opened_key_ = kNoKey;  // the open key's place in model_.keys
    std::size_t formatted_size_ = 0;   // what `model_` takes in the file
    UniqueFd lock_;                    // holds the flock while this object may write
    std::string pending_;              // the step's temporary file, if one was made
    UniqueFd pending_fd_;              // open on `pending_`
    std::size_t reserved_ = 0;         // the room made in `pending_`

    static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
};

// "$XDG_CONFIG_HOME/stowfold/user.reg", or "$HOME/.config/stowfold/user.reg"
// when XDG_CONFIG_HOME is unset, empty or not absolute; empty when no home
// folder is known.
std::string StoreFilePathFromEnvironment();

}  // namespace stowfold::posix

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace stowfold::posix {

// The store file's contents in memory: the registry-export text form
// ("REGEDIT4"), with every key and value it holds, known to us or not.

struct RegValue {
    std::string name;  // empty for the key's default value, written "@"
    ValueType type = kTypeNone;
    std::string data;  // the raw bytes, as RegSetValueExA stores them
};

struct RegKey {
    std::string path;  // as between the brackets: "HKEY_CURRENT_USER\Software\Stowfold"
    std::vector<RegValue> values;
};

struct RegFile {
    std::vector<RegKey> keys;
};

// True when two key or value names are the same, ignoring the case of A to Z.
bool SameRegName(std::string_view a, std::string_view b);

// The key of that path (compared without regard to case), or null.
RegKey* FindRegKey(RegFile& file, std::string_view path);
const RegKey* FindRegKey(const RegFile& file, std::string_view path);
// True when the key is in the file, itself or as the parent of a key there.
bool RegKeyExists(const RegFile& file, std::string_view path);
// True when `path` is the key `root` or a key below it.
bool IsAtOrBelow(std::string_view path, std::string_view root);
// The value of that name (compared without regard to case), or null.
RegValue* FindRegValue(RegKey& key, std::string_view name);
const RegValue* FindRegValue(const RegKey& key, std::string_view name);
// Stores a value under the key, replacing one of the same name (whose
// spelling is kept) or adding it at the end.
void SetRegValue(RegKey& key, std::string_view name, ValueType type, std::string data);

struct RegParseResult {
    bool ok = false;
    RegFile file;                    // when ok
    std::size_t formatted_size = 0;  // when ok: FormattedSize(file), counted on the way
    std::size_t line = 0;            // when not ok: the 1-based line where parsing failed
};

// Parses a store file. Lines end in LF or CR LF; a hex list continues on the
// next line after a trailing "\"; blank lines and ";" comments are skipped.
// Sections of the same name are merged, and of two values of one name in a
// key the later wins. Given a `subtree`, only the keys at or below that path
// are kept, for a reader that wants one key; the rest of the file is
// checked all the same.
RegParseResult ParseRegFile(std::string_view bytes, std::string_view subtree = {});

// Writes the file in the form ParseRegFile reads, with CR LF line ends.
// Strings are quoted when they are REG_SZ data of printable ASCII ended by
// one zero byte; every other value is a hex list, so each round-trips byte
// for byte. Names must hold no CR, LF or zero byte.
std::string FormatRegFile(const RegFile& file);
// The same text handed to `write` a piece at a time (pieces of about 64 KiB
// that end at line ends), so that a file of any size is written without a
// copy of it whole; stops and returns false as soon as `write` does.
bool FormatRegFile(const RegFile& file, const std::function<bool(std::string_view)>& write);

// How many bytes FormatRegFile writes for the whole file, for one key (its
// section with the blank line before it, and its values) and for one value
// (its line and continuation lines), counted without writing them.
std::size_t FormattedSize(const RegFile& file);
std::size_t FormattedSize(const RegKey& key);
std::size_t FormattedSize(const RegValue& value);

}  // namespace stowfold::posix

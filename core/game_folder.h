#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/package_kind.h"

namespace stowfold {

// The game folder in its run form G: the folder text less its last 6
// characters (a shorter text is taken unchanged).
std::string RunForm(std::string_view folder_text);
// The saved form followed by `separator` and "System".
std::string ShownForm(std::string_view saved_form, char separator);
// G less its last character (the empty G stays empty).
std::string SavedForm(std::string_view run_form);

// The paths a run builds: G followed directly by the rest, with `separator`
// where the program's texts write "\".
class GamePaths {
  public:
    GamePaths(std::string run_form, char separator);

    const std::string& GameFolder() const { return run_form_; }
    std::string KindFolderInCheck(PackageKind kind) const;
    std::string IndexInCheck() const;                       // G + "Cache\Cache.ini"
    std::string Index() const;                              // G + "Cache\cache.ini"
    std::string WorkingFile() const;                        // G + "Cache\cache.new"
    std::string CachedPackage(std::string_view key) const;  // G + "cache\" K ".uxx"
    std::string Destination(PackageKind kind, std::string_view name) const;  // G + "maps\" N
    // The same two paths put in `path`, reusing its room.
    void CachedPackage(std::string_view key, std::string& path) const;
    void Destination(PackageKind kind, std::string_view name, std::string& path) const;

  private:
    std::string run_form_;
    char separator_;
    // What every cached package's and every destination of a kind's path
    // starts with, built once.
    std::string cached_prefix_;
    std::array<std::string, kKindCount> destination_prefixes_;
};

// The log line of a missing folder in check `kind` (Maps, Music, Textures,
// Sounds, System each have one), and of the game folder itself.
std::string MissingGameFolderLine(std::string_view run_form);
std::string MissingKindFolderLine(PackageKind kind, std::string_view run_form);

// True when a key or name is a plain file name that may be used in a path:
// it holds no "\", "/", ":" and no zero byte, and is neither "." nor "..",
// so that both ends of a move, and every file test, stay in their folders.
bool IsSafePathPart(std::string_view text);
// True for "." and "..", the only texts without a break that IsSafePathPart
// refuses: a text found safe has safe parts but for these.
bool IsDotName(std::string_view text);

}  // namespace stowfold

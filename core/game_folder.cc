/*
 * Joins the game folder's prefix with fixed folder names, keys and file names to make the paths of
 * a run and the log lines for missing folders. The prefix is expected to end in its separator
 * already, so parts follow it directly. GamePaths builds the prefixes that recur from line to line
 * in its constructor; the overloads that take a `path` copy them into the caller's string, and
 * those that return a string call these. The tests at the end judge a key or name before it
 * becomes part of a path.
 */
#include "core/game_folder.h"

#include <algorithm>
#include <string>

#include "core/byte_scan.h"

namespace stowfold {

namespace {

// The folder text ends in the System folder's name, six characters long.
constexpr std::size_t kSystemNameLength = 6;

// A path reused from line to line mostly keeps its length: it is sized
// once and its parts copied in, rather than appended one by one.
char* SizedFor(std::string& path, std::size_t size) {
    // Old characters may remain after this, so the caller has to overwrite all `size` of them.
    path.resize(size);
    return path.data();
}

char* Put(char* at, std::string_view part) { return std::copy(part.begin(), part.end(), at); }

}  // namespace

// Only the length counts; the six characters cut off are not compared with "System".
// "C:\UT\System" has 12 characters and gives "C:\UT\".
std::string RunForm(std::string_view folder_text) {
    if (folder_text.size() < kSystemNameLength) return std::string(folder_text);
    return std::string(folder_text.substr(0, folder_text.size() - kSystemNameLength));
}

std::string ShownForm(std::string_view saved_form, char separator) {
    std::string shown(saved_form);
    shown += separator;
    shown += "System";
    return shown;
}

std::string SavedForm(std::string_view run_form) {
    if (run_form.empty()) return std::string();
    return std::string(run_form.substr(0, run_form.size() - 1));
}

GamePaths::GamePaths(std::string run_form, char separator)
    : run_form_(std::move(run_form)), separator_(separator) {
    cached_prefix_ = run_form_ + "cache" + separator_;
    for (const PackageKind kind : kAllKinds) {
        destination_prefixes_[IndexOf(kind)] =
            run_form_ + std::string(InfoOf(kind).move_folder) + separator_;
    }
}

std::string GamePaths::KindFolderInCheck(PackageKind kind) const {
    return run_form_ + std::string(InfoOf(kind).check_folder);
}

std::string GamePaths::IndexInCheck() const {
    return run_form_ + "Cache" + separator_ + "Cache.ini";
}

std::string GamePaths::Index() const { return run_form_ + "Cache" + separator_ + "cache.ini"; }

std::string GamePaths::WorkingFile() const {
    return run_form_ + "Cache" + separator_ + "cache.new";
}

std::string GamePaths::CachedPackage(std::string_view key) const {
    std::string path;
    CachedPackage(key, path);
    return path;
}

// `key` must not point into `path`: the resize and the copied prefix would overwrite it before it
// is read.
void GamePaths::CachedPackage(std::string_view key, std::string& path) const {
    constexpr std::string_view kExtension = ".uxx";
    char* at = SizedFor(path, cached_prefix_.size() + key.size() + kExtension.size());
    at = Put(at, cached_prefix_);
    // Put returns the place after what it wrote, so the inner call writes first. The three sizes
    // add up to the string's size, which leaves no old character behind.
    Put(Put(at, key), kExtension);
}

std::string GamePaths::Destination(PackageKind kind, std::string_view name) const {
    std::string path;
    Destination(kind, name, path);
    return path;
}

// As with CachedPackage, `name` must not be a view of `path`.
void GamePaths::Destination(PackageKind kind, std::string_view name, std::string& path) const {
    const std::string& prefix = destination_prefixes_[IndexOf(kind)];
    Put(Put(SizedFor(path, prefix.size() + name.size()), prefix), name);
}

std::string MissingGameFolderLine(std::string_view run_form) {
    return "UT directory not found.(" + std::string(run_form) + ")";
}

// Maps and System have wording of their own; the other kinds share the game folder's wording and
// differ from it by the folder added at the end.
std::string MissingKindFolderLine(PackageKind kind, std::string_view run_form) {
    std::string_view prefix = "UT directory not found.(";
    if (kind == PackageKind::kMaps) prefix = "UT maps directory not found.(";
    if (kind == PackageKind::kSystem) prefix = "UT system directory not found.(";
    return std::string(prefix) + std::string(run_form) + std::string(InfoOf(kind).check_folder) +
           ")";
}

bool IsDotName(std::string_view text) { return text == "." || text == ".."; }

bool IsSafePathPart(std::string_view text) {
    if (IsDotName(text)) return false;
    // Many bytes at a time: find_first_of would search the set per byte.
    return byte_scan::FindFirst<byte_scan::PathBreaks>(text.data(), text.size()) == text.size();
}

}  // namespace stowfold

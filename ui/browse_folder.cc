#include "ui/browse_folder.h"

#include <algorithm>
#include <cstddef>

namespace stowfold {

namespace {

// The separator and "system": the part of the pattern that stays.
constexpr std::size_t kKeptPatternLength = 7;
constexpr std::size_t kMostRemoved = 50;

}  // namespace

std::string FolderTextOfChosenFile(const std::string& chosen_path, char separator,
                                   const Locale& locale) {
    const std::string pattern =
        std::string(1, separator) + "system" + separator + "unrealtournament.exe";
    const std::size_t found = locale.Lower(chosen_path).find(pattern);
    if (found == std::string::npos) {
        const std::size_t last_separator = chosen_path.rfind(separator);
        if (last_separator == std::string::npos) return std::string();
        return chosen_path.substr(0, last_separator);
    }
    // Lowering keeps every character in its place, so `found` is also a
    // position in the path as chosen.
    const std::size_t cut = found + kKeptPatternLength;
    std::string folder_text = chosen_path;
    folder_text.erase(cut, std::min(kMostRemoved, folder_text.size() - cut));
    return folder_text;
}

std::string ProposedDialogFile(const std::string& folder_text, const std::string& last_file,
                               FileSystem& file_system) {
    if (folder_text.empty()) return last_file;
    const bool folder_exists = file_system.FolderExists(folder_text);
    // The answer may rest on cached folder listings, which only a run keeps
    // up to date; the next look at the disk must not find them.
    file_system.ForgetCachedListings();
    if (!folder_exists) return last_file;
    const char separator = file_system.Separator();
    const std::size_t last_separator = last_file.rfind(separator);
    const std::string name =
        last_separator == std::string::npos ? last_file : last_file.substr(last_separator + 1);
    std::string proposed = folder_text;
    if (proposed.back() != separator) proposed += separator;
    return proposed + name;
}

}  // namespace stowfold

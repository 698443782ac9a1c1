#pragma once

#include <string>
#include <string_view>

namespace stowfold::bench {

// The least a sweep that moves every package could do, by a bare loop:
// one read of the index, one rename per entry into its kind's folder, one
// write (and sync) of an index-sized working file renamed over the index.
void FloorSweep(const std::string& root);

// The folder of a game folder that a name of a package kind goes to
// ("Maps/"), or null.
const char* KindFolderOf(std::string_view name);

// An index line whose name is of a package kind, split at its "=".
struct KindLine {
    std::string_view line;
    std::string_view key;
    std::string_view name;
    const char* folder;
};

// Calls `visit` with each line of the index `bytes` (its "[Cache]" line
// skipped) whose name is of a package kind, in order.
template <typename Visit>
void ForEachKindLine(std::string_view bytes, Visit&& visit) {
    std::string_view text = bytes;
    text.remove_prefix(text.find("\r\n") + 2);
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        const std::size_t equals = line.find('=');
        const std::string_view name = line.substr(equals + 1);
        const char* folder = KindFolderOf(name);
        if (folder != nullptr) visit(KindLine{line, line.substr(0, equals), name, folder});
    }
}

// The file's bytes; the bench ends when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Writes `bytes` to the working file beside the index of the game folder
// `root`, syncs it and renames it over the index.
void ReplaceIndexWith(const std::string& root, const std::string& bytes);

}  // namespace stowfold::bench

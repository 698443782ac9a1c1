/*
 * Adds lines to an index text without parsing it into a structure. The index reader supplies the
 * entry lines already there, and the new ones go in as one block at the Ctrl-Z or the end.
 */
#include "core/undo_index.h"

#include <memory>
#include <unordered_set>

#include "core/cache_index.h"
#include "core/memory_file.h"

namespace stowfold {

namespace {

constexpr char kCtrlZ = 26;

std::unordered_set<std::string> EntryLinesOf(std::string_view text) {
    std::unordered_set<std::string> held;
    IndexReader reader(std::make_unique<MemoryFile>(text));
    reader.SkipLine();
    std::string line;
    while (!reader.AtEnd()) {
        reader.ReadLine(line);
        held.insert(line);
    }
    return held;
}

}  // namespace

std::string IndexWithLines(std::string_view current, const std::vector<std::string>& lines) {
    std::unordered_set<std::string> held = EntryLinesOf(current);
    std::string added;
    for (const std::string& line : lines) {
        // The insert is also the duplicate test, so a line given twice in `lines` is added once.
        if (!held.insert(line).second) continue;
        added += line;
        added += "\r\n";
    }
    if (added.empty()) return std::string(current);
    const std::size_t text_end = std::min(current.find(kCtrlZ), current.size());
    std::string index(current.substr(0, text_end));
    if (index.empty()) {
        index = "[Cache]\r\n";
    } else if (index.back() != '\n' && index.back() != '\r') {
        // Without this the first added line would run on from an unended last line.
        index += "\r\n";
    }
    index += added;
    index += current.substr(text_end);
    return index;
}

}  // namespace stowfold

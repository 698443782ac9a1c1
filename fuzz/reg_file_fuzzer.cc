// The store file's parser on any bytes: it never crashes, and what it
// formats from a file it parsed parses again to the same keys and values,
// and formats to the same bytes. The sizes counted without formatting match
// the bytes written, and the piece-by-piece writer writes the same bytes:
// a save sizes and writes the file through those.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/scratch_folder.h"
#include "platform/posix/reg_file_format.h"

namespace {

using stowfold::fuzz::Require;
using stowfold::posix::RegFile;

bool SameContents(const RegFile& a, const RegFile& b) {
    if (a.keys.size() != b.keys.size()) return false;
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        const auto& first = a.keys[k];
        const auto& second = b.keys[k];
        if (first.path != second.path || first.values.size() != second.values.size()) return false;
        for (std::size_t v = 0; v < first.values.size(); ++v) {
            if (first.values[v].name != second.values[v].name ||
                first.values[v].type != second.values[v].type ||
                first.values[v].data != second.values[v].data) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const stowfold::posix::RegParseResult parsed = stowfold::posix::ParseRegFile(bytes);
    if (!parsed.ok) {
        Require(parsed.line >= 1, "a refused file names a line");
        return 0;
    }
    const std::string formatted = stowfold::posix::FormatRegFile(parsed.file);
    Require(parsed.formatted_size == formatted.size(), "the parser counts the formatted size");
    Require(stowfold::posix::FormattedSize(parsed.file) == formatted.size(),
            "the counted size is the size written");
    std::string pieces;
    Require(stowfold::posix::FormatRegFile(parsed.file,
                                           [&](std::string_view piece) {
                                               pieces.append(piece);
                                               return true;
                                           }),
            "a writer that takes every piece is written to the end");
    Require(pieces == formatted, "the pieces join to the whole text");
    const stowfold::posix::RegParseResult again = stowfold::posix::ParseRegFile(formatted);
    Require(again.ok, "what was formatted parses");
    Require(SameContents(parsed.file, again.file), "what was formatted holds the same values");
    Require(stowfold::posix::FormatRegFile(again.file) == formatted,
            "formatting twice gives one text");
    return 0;
}

/*
 * Serves a text as a file by shrinking the view from its front until reads give 0, which ends
 * ReadWholeFile's loop.
 */
#include "core/memory_file.h"

#include <algorithm>
#include <cstring>

namespace stowfold {

std::size_t MemoryFile::Read(char* buffer, std::size_t room) {
    const std::size_t count = std::min(room, bytes_.size());
    // An empty view may hold a null pointer, which memcpy must not get.
    if (count > 0) std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
}

std::string ReadWholeFile(SequentialFile& file) {
    std::string bytes;
    char buffer[64 * 1024];
    while (const std::size_t got = file.Read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
}

}  // namespace stowfold

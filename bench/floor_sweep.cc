/*
 * Does the bare moving of a sweep and nothing more: the index is read whole, the cached file
 * behind each package line is renamed into place during the walk over those lines, and the same
 * bytes then replace the index. The read, the replacement and the choice of folder also serve the
 * journal floor.
 */
#include "bench/floor_sweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace stowfold::bench {

const char* KindFolderOf(std::string_view name) {
    // Case counts here, so ".UNR" gives null.
    if (name.ends_with(".unr")) return "Maps/";
    if (name.ends_with(".umx")) return "Music/";
    if (name.ends_with(".uax")) return "Sounds/";
    if (name.ends_with(".u")) return "System/";
    if (name.ends_with(".utx")) return "Textures/";
    return nullptr;
}

std::string ReadWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) std::exit(3);
    std::string bytes;
    char chunk[1 << 16];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
    close(fd);
    return bytes;
}

void ReplaceIndexWith(const std::string& root, const std::string& bytes) {
    const std::string index = root + "Cache/cache.ini";
    const std::string working = root + "Cache/cache.new";
    const int fd = open(working.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::exit(3);
    }
    // Synced before the rename, so the index's name never leads to bytes not yet written out.
    fsync(fd);
    close(fd);
    rename(working.c_str(), index.c_str());
}

void FloorSweep(const std::string& root) {
    const std::string bytes = ReadWholeFile(root + "Cache/cache.ini");
    std::string from;
    std::string to;
    ForEachKindLine(bytes, [&](const KindLine& line) {
        from.assign(root).append("Cache/").append(line.key).append(".uxx");
        to.assign(root).append(line.folder).append(line.name);
        // The result is ignored, so a key without a cached file costs a failed rename and the walk
        // goes on.
        rename(from.c_str(), to.c_str());
    });
    ReplaceIndexWith(root, bytes);
}

}  // namespace stowfold::bench

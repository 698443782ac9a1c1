#include "bench/floor_sweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace stowfold::bench {

namespace {

const char* FolderOf(std::string_view name) {
    if (name.ends_with(".unr")) return "Maps/";
    if (name.ends_with(".umx")) return "Music/";
    if (name.ends_with(".uax")) return "Sounds/";
    if (name.ends_with(".u")) return "System/";
    if (name.ends_with(".utx")) return "Textures/";
    return nullptr;
}

std::string ReadWhole(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) std::exit(3);
    std::string bytes;
    char chunk[1 << 16];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
    close(fd);
    return bytes;
}

}  // namespace

void FloorSweep(const std::string& root) {
    const std::string index = root + "Cache/cache.ini";
    const std::string bytes = ReadWhole(index);
    std::string_view text(bytes);
    text.remove_prefix(text.find("\r\n") + 2);
    std::string from;
    std::string to;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        const std::size_t equals = line.find('=');
        const std::string_view key = line.substr(0, equals);
        const std::string_view name = line.substr(equals + 1);
        const char* folder = FolderOf(name);
        if (folder == nullptr) continue;
        from.assign(root).append("Cache/").append(key).append(".uxx");
        to.assign(root).append(folder).append(name);
        rename(from.c_str(), to.c_str());
    }
    const std::string working = root + "Cache/cache.new";
    const int fd = open(working.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::exit(3);
    }
    fsync(fd);
    close(fd);
    rename(working.c_str(), index.c_str());
}

}  // namespace stowfold::bench

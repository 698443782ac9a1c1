/*
 * Builds the text of a settings store in memory, the other program's keys first and the seven
 * Stowfold values last, and writes it out in one go. A larger key count therefore puts more text
 * ahead of the values a reader is after.
 */
#include "bench/store_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace stowfold::bench {

void WriteStoreFile(const std::string& config_home, std::size_t other_keys) {
    const std::string folder = config_home + "/stowfold";
    // mkdir makes one level at a time, so the outer folder comes first. Its result is not looked
    // at: an existing folder will do, and a missing one makes fopen below fail.
    mkdir(config_home.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    std::string text = "REGEDIT4\r\n";
    char line[160];
    for (std::size_t key = 0; key < other_keys; ++key) {
        std::snprintf(line, sizeof line,
                      "\r\n[HKEY_CURRENT_USER\\Software\\Other Program\\Item %zu]\r\n"
                      "\"Name\"=\"item %zu\"\r\n\"Size\"=dword:%08zx\r\n",
                      key, key, key);
        text += line;
    }
    text +=
        "\r\n[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n"
        "\"CopyMaps\"=dword:00000001\r\n\"CopyMusic\"=dword:00000001\r\n"
        "\"CopySounds\"=dword:00000001\r\n\"CopySystem\"=dword:00000001\r\n"
        "\"CopyTextures\"=dword:00000001\r\n\"UTDir\"=\"c:\\\\UnrealTournament\"\r\n"
        "\"ExceptionsStr\"=\"\"\r\n\r\n";
    const std::string path = folder + "/user.reg";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
}

}  // namespace stowfold::bench

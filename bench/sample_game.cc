/*
 * Builds a game folder for the benches and takes it down again. One loop writes an index line for
 * each line number and, unless the shape leaves it out, the cached package that the line's key
 * names. Keys, names and package bytes all come from the line number and the shape, so a rerun of
 * the same build makes the same game. The root must not exist beforehand, as a failed mkdir ends
 * the process; RemoveTree clears it.
 */
#include "bench/sample_game.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace stowfold::bench {

namespace {

constexpr std::array<const char*, 5> kExtensions = {".unr", ".umx", ".uax", ".u", ".utx"};

void Fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(2);
}

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) Fail("mkdir " + path);
}

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped.
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) Fail("write " + path);
        done += static_cast<std::size_t>(wrote);
    }
}

// Scatters neighbouring numbers over the 64-bit range. Each step can be undone, so different
// inputs keep different results.
std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33);
}

std::string KeyOf(std::size_t line) {
    char key[33];
    std::snprintf(key, sizeof key, "%016llX%016llX", static_cast<unsigned long long>(Mix(line)),
                  static_cast<unsigned long long>(line));
    return key;
}

void Put32(std::string& bytes, std::uint32_t value) {
    // Lowest byte first: 69 becomes 45 00 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift & 0xFF);
}

// A package of file version 69 whose GUID is the one `key` names (each 8
// digits one little-endian word), as the game caches it.
std::string PackageBytes(const std::string& key) {
    std::string bytes;
    Put32(bytes, 0x9E2A83C1);
    Put32(bytes, 69);
    Put32(bytes, 0x00000001);
    // The 64s are where the name table starts: nine words, the 16-byte GUID and three more words
    // come to 64 bytes. The ten-byte name entry brings the package to 74.
    for (std::uint32_t field : {1u, 64u, 0u, 64u, 0u, 64u}) Put32(bytes, field);
    for (std::size_t word = 0; word < 4; ++word) {
        Put32(bytes, static_cast<std::uint32_t>(std::stoul(key.substr(8 * word, 8), nullptr, 16)));
    }
    for (std::uint32_t field : {1u, 0u, 1u}) Put32(bytes, field);
    // A name table of one entry.
    return bytes.append("\x05None\0\x10\x07\0\0", 10);
}

std::string NameOf(std::size_t number) {
    // The extension goes round by number: 5 gives Package-5.unr, 7 gives Package-7.uax.
    return "Package-" + std::to_string(number) + kExtensions[number % kExtensions.size()];
}

// A name of no package kind, numbered so that the locale's order is the
// order of the numbers.
std::string PlainNameOf(std::size_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "Package-%07zu.txt", number);
    return name;
}

// For each line, the number of the name it holds.
std::vector<std::size_t> NameNumbers(const SampleGameShape& shape) {
    std::vector<std::size_t> numbers(shape.lines);
    // Needs `names` above zero. Six lines over three names start as 0 1 2 0 1 2; ascending makes
    // them 0 0 1 1 2 2, descending 2 2 1 1 0 0.
    for (std::size_t line = 0; line < shape.lines; ++line) numbers[line] = line % shape.names;
    switch (shape.order) {
        case NameOrder::kAscending:
            std::sort(numbers.begin(), numbers.end());
            break;
        case NameOrder::kRandom: {
            // Seeded by the line count, so the shuffle repeats from run to run.
            std::mt19937_64 random(shape.lines);
            std::shuffle(numbers.begin(), numbers.end(), random);
            break;
        }
        case NameOrder::kDescending:
            std::sort(numbers.begin(), numbers.end(), std::greater<>());
            break;
    }
    return numbers;
}

}  // namespace

std::uint64_t MakeSampleGame(const std::string& root, const SampleGameShape& shape) {
    MakeFolder(root);
    for (const char* folder : {"Cache", "Maps", "Music", "Sounds", "System", "Textures"}) {
        MakeFolder(root + folder);
    }
    const std::string index_path = root + "Cache/cache.ini";
    const int index = open(index_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (index < 0) Fail("open " + index_path);
    std::string chunk = "[Cache]\r\n";
    std::uint64_t size = 0;
    const std::vector<std::size_t> name_numbers =
        shape.names != 0 ? NameNumbers(shape) : std::vector<std::size_t>();
    for (std::size_t line = 1; line <= shape.lines; ++line) {
        const std::string key = KeyOf(line);
        const bool repeated = shape.repeat_every != 0 && line % shape.repeat_every == 0;
        const std::string name = shape.names != 0 ? PlainNameOf(name_numbers[line - 1])
                                                  : NameOf(repeated ? line / 2 : line);
        chunk += key + "=" + name + "\r\n";
        // The index goes out in pieces of just over 1 MiB, which keeps a large one from being held
        // in memory whole.
        if (chunk.size() > 1 << 20) {
            WriteAll(index, chunk, index_path);
            size += chunk.size();
            chunk.clear();
        }
        // The index line is already written, so it names a package with no cached file.
        if (shape.missing_every != 0 && line % shape.missing_every == 0) continue;
        const std::string package_path = root + "Cache/" + key + ".uxx";
        const int package = open(package_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (package < 0) Fail("open " + package_path);
        if (!shape.empty_packages) WriteAll(package, PackageBytes(key), package_path);
        close(package);
    }
    WriteAll(index, chunk, index_path);
    size += chunk.size();
    close(index);
    return size;
}

void RemoveTree(const std::string& root) {
    const auto remove_entry = [](const char* path, const struct stat*, int, struct FTW*) {
        return remove(path);
    };
    // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be removed;
    // FTW_PHYS removes links without following them. The result is ignored, so a root that does
    // not exist is no error.
    nftw(root.c_str(), remove_entry, 64, FTW_DEPTH | FTW_PHYS);
}

}  // namespace stowfold::bench

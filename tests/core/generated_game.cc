/*
 * Makes random but repeatable game folders for tests that compare runs. GenerateGame draws a whole
 * game from one seed and keeps it in memory; Write then puts it on disk, so one game can be
 * written to several folders. The index lines come first, and the cached packages and installed
 * files are derived from them, so that lines meet missing packages, taken names and repeated keys.
 * All draws come from one generator in turn, so adding or moving a draw changes what the later
 * ones give for the same seed.
 */
#include "tests/core/generated_game.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "tests/support/temp_dir.h"

namespace stowfold::testing {

namespace {

constexpr const char* kKindFolders[] = {"Cache", "Maps", "Music", "Sounds", "System", "Textures"};
// Goes in step with kExtensions: KindOfName returns one index for both, so ".unr" at 0 leads to
// "Maps" and ".utx" at 4 to "Textures".
constexpr const char* kMoveFolders[] = {"Maps", "Music", "Sounds", "System", "Textures"};
constexpr const char* kExtensions[] = {".unr", ".umx", ".uax", ".u", ".utx"};

class Dice {
  public:
    explicit Dice(std::uint32_t seed) : random_(seed) {}
    // True with the chance `percent` in a hundred.
    bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }
    // Gives 0 to count - 1. The count must be at least 1, since with 0 the subtraction would wrap
    // round to the largest value. The standard leaves the method of the distribution open, so a
    // seed may give another game with another standard library.
    std::size_t Below(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
    // The items must not be empty, as Below needs something to choose from. The result refers into
    // the vector and lasts only as long as that does.
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }
    // The text with each letter's case flipped by chance.
    std::string Recased(const std::string& text, int percent) {
        std::string out = text;
        for (char& c : out) {
            // Each character takes its draw, digits and signs too, though only ASCII letters can
            // change.
            if (!Chance(percent)) continue;
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }

  private:
    std::mt19937 random_;
};

// Changes ASCII letters only, which is enough for the names made here, and needs no locale.
std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool IsPlainName(const std::string& text) {
    // The length 4 is needed because the last character searched for is a zero byte, at which a
    // plain literal would end. Dot names and names without a known extension pass this test.
    return !text.empty() && text.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
}

// The kind folder of a name of a kind, or -1.
int KindOfName(const std::string& name) {
    const std::string lowered = Lowered(name);
    for (int i = 0; i < 5; ++i) {
        // At most one extension can match, as ".u" is not the end of "sky.utx"; the order of the
        // table therefore does not matter.
        if (lowered.ends_with(kExtensions[i])) return i;
    }
    return -1;
}

}  // namespace

// Contents are written before write permission is taken away, since a file that is read-only
// already could not be filled.
void GeneratedGame::Write(const std::filesystem::path& folder) const {
    for (const char* name : kKindFolders) {
        if (std::find(missing_folders.begin(), missing_folders.end(), name) ==
            missing_folders.end()) {
            std::filesystem::create_directories(folder / name);
        }
    }
    // These are folders that bear the name of a package, so that a move finds its destination
    // taken by something that is not a file.
    for (const std::string& name : folders) std::filesystem::create_directories(folder / name);
    for (const auto& [path, bytes] : files) WriteFileBytes(folder / path, bytes);
    const std::filesystem::path index_file = folder / "Cache" / "cache.ini";
    // Without a Cache folder there is no place for the index. GenerateGame never leaves that
    // folder out, but a game filled in by hand may.
    if (index_written && std::filesystem::exists(folder / "Cache")) {
        WriteFileBytes(index_file, index);
        if (index_read_only) {
            std::filesystem::permissions(index_file,
                                         std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
        }
    }
    // The working file is made only for this case; otherwise the folder starts without one.
    if (working_file_read_only && std::filesystem::exists(folder / "Cache")) {
        const std::filesystem::path working = folder / "Cache" / "cache.new";
        WriteFileBytes(working, "left by an earlier run");
        std::filesystem::permissions(working,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    }
}

// With one_spelling, a key that comes up again keeps the spelling of its first use; without it,
// each line may change the case of its key.
GeneratedGame GenerateGame(std::uint32_t seed, bool one_spelling) {
    Dice dice(seed);
    GeneratedGame game;
    // The last three keys are the odd ones: an empty key and two with characters that a plain file
    // name may not hold.
    const std::vector<std::string> keys = {"K1", "K2", "K3", "K4", "K5", "K6",  "K7",
                                           "K8", "K9", "KA", "KB", "",   "a/b", "c:d"};
    const std::vector<std::string> stems = {"DM-Deck", "CTF-Face", "Sky", "Song", "Noise",
                                            "Core",    "Skin",     "Bot", "Lift"};
    std::vector<std::string> names;
    for (const std::string& stem : stems) {
        // Each stem gets one extension for the whole game. With the five names added below there
        // are 14, so an index of up to 29 lines often repeats a name.
        names.push_back(stem + kExtensions[dice.Below(5)]);
    }
    names.insert(names.end(), {"Notes.txt", "", "..\\Evil.u", "a/b.unr", "c:d.utx"});

    // The spelling of each key, when a key has only one.
    std::map<std::string, std::string> spelling;
    const std::size_t line_count = dice.Below(30);
    // Works out at 80 in a hundred for "\r\n" and 10 each for "\n" and "\r", the second draw being
    // made only when the first fails.
    const std::string line_end = dice.Chance(80) ? "\r\n" : dice.Chance(50) ? "\n" : "\r";
    game.index = dice.Chance(90) ? "[Cache]" : "[cache]";
    game.index += line_end;
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::size_t i = 0; i < line_count; ++i) {
        if (dice.Chance(5)) {
            game.index += line_end;  // an empty line
            continue;
        }
        std::string key = dice.Pick(keys);
        if (one_spelling) {
            // emplace leaves an entry that is already there alone and returns it, so the first
            // spelling wins.
            key = spelling.emplace(Lowered(key), key).first->second;
        } else {
            key = dice.Recased(key, 20);
        }
        // A key that ends in a zero byte is not a plain name, so no package is cached for it
        // below.
        if (dice.Chance(2)) key += std::string(1, '\0');
        const std::string name = dice.Recased(dice.Pick(names), 10);
        // One line in twenty has no "=" and consists of the name alone. Its key is recorded all
        // the same, so a package may be cached that this line does not name.
        std::string line = dice.Chance(5) ? name : key + "=" + name;
        game.index += line + line_end;
        lines.emplace_back(key, name);
    }
    // Leaves the last line without its end. The index holds at least the header and one line end,
    // so the size cannot drop below zero.
    if (dice.Chance(20)) game.index.resize(game.index.size() - line_end.size());
    // Text behind a control byte. This line is not recorded in lines, so no file is prepared for
    // After.unr.
    if (dice.Chance(5))
        game.index +=
            "\x1a"
            "K1=After.unr" +
            line_end;

    std::set<std::string> cached;
    for (const auto& [key, name] : lines) {
        if (!IsPlainName(key) && !key.empty()) continue;
        // The key is entered before the chance is drawn, so a key that misses its 75 in a hundred
        // is not tried again by a later line. Keys differing only in case share one file, named in
        // the first spelling.
        if (!cached.insert(Lowered(key)).second || !dice.Chance(75)) continue;
        game.files.emplace_back("Cache/" + key + ".uxx",
                                "package " + key + std::string(dice.Below(200), 'x'));
    }
    std::set<std::string> taken;
    for (const auto& [key, name] : lines) {
        const int kind = KindOfName(name);
        // Names are taken once without regard to case, so that two prepared files cannot fall
        // together on a host that ignores case.
        if (kind < 0 || !IsPlainName(name) || !taken.insert(Lowered(name)).second) continue;
        // The case is changed again, so that the obstacle may be spelled differently from the
        // index line it blocks.
        const std::string destination =
            std::string(kMoveFolders[kind]) + "/" + dice.Recased(name, 30);
        if (dice.Chance(10)) {
            game.files.emplace_back(destination, "installed " + name);
        } else if (dice.Chance(3)) {
            game.folders.push_back(destination);
        }
    }

    for (std::size_t kind = 0; kind < kKindCount; ++kind) game.selection[kind] = dice.Chance(80);
    for (const std::string& name : names) {
        // Half the letters change case on average, so exceptions must be matched without regard to
        // case to have effect.
        if (dice.Chance(10)) game.exceptions.push_back(dice.Recased(name, 50));
    }
    // At most one folder is missing, and it is one that packages move to.
    if (dice.Chance(3)) game.missing_folders.push_back(kMoveFolders[dice.Below(5)]);
    game.index_written = !dice.Chance(2);
    // Drawn apart from index_written, and without effect when no index is written.
    game.index_read_only = dice.Chance(8);
    game.working_file_read_only = dice.Chance(4);
    return game;
}

}  // namespace stowfold::testing

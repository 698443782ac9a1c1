/*
 * Builds a reproducible game folder in which a line's number alone decides its fate, then judges
 * what a sweep left on disk. The constructor only plans, in memory: keys, contents, destinations,
 * blockers and the old index text. Write() must put that plan on disk before the inspecting
 * methods mean anything. Those methods change nothing and compare the folders with the plan, so
 * they can be called after a run that ended at any point.
 */
#include "tests/robustness/large_game.h"

#include <cstdio>
#include <set>
#include <utility>

#include "tests/support/temp_dir.h"

namespace stowfold::testing {
namespace {

// A selected kind's folder, with the text that goes before and after the number in a file name:
// the first entry and number 4 give Maps/DM-00004.unr.
struct Kind {
    const char* folder;
    const char* prefix;
    const char* extension;
};
// The kinds that SweepArguments() selects; System is left out.
constexpr Kind kMovedKinds[] = {{"Maps", "DM-", ".unr"},
                                {"Music", "Song", ".umx"},
                                {"Sounds", "Noise", ".uax"},
                                {"Textures", "Skin", ".utx"}};

// Pads to five digits, so 7 after "K" gives "K00007"; larger numbers simply grow longer.
std::string Numbered(const char* text, std::size_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05zu", number);
    return text + std::string(digits);
}

// Bytes of every value, of a length that varies from package to package.
std::string ContentOf(const std::string& key, std::size_t number) {
    std::string content = "package " + key + "\n";
    // The body is 64 to 6063 bytes long: number 0 gives 64, number 7 gives 64 + 6839 % 6000 = 903.
    const std::size_t length = 64 + (number * 977) % 6000;
    for (std::size_t i = 0; i < length; ++i) {
        // As 31 is odd, any 256 bytes in a row hold each value once, zero bytes and line ends
        // included, so a copy that treats the data as text would show.
        content += static_cast<char>((i * 31 + number) & 0xFF);
    }
    return content;
}

// An error counts as absent instead of throwing, and a folder of that name does not count as a
// file.
bool Exists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

LargeGame::LargeGame(const std::filesystem::path& parent, std::size_t lines,
                     std::vector<std::string> elsewhere, std::filesystem::path elsewhere_root)
    : game_(parent, SampleGame::Folders::kNone),
      elsewhere_(std::move(elsewhere)),
      elsewhere_root_(std::move(elsewhere_root)) {
    old_index_ = "[Cache]\r\n";
    for (std::size_t i = 0; i < lines; ++i) {
        Package package;
        package.key = Numbered("K", i);
        package.content = ContentOf(package.key, i);
        const Kind& kind = kMovedKinds[i % 4];
        std::string name = Numbered(kind.prefix, i) + kind.extension;
        // The pattern repeats every 20 lines: 0 to 11 and 19 can move, 12 to 18 are the special
        // cases. With 20 lines there are 19 packages, of which 13 can move.
        switch (i % 20) {
            case 12:  // a kind that is not selected
                name = Numbered("Code", i) + ".u";
                break;
            case 13:  // blocked: the destination exists already
                package.blocker = "an older copy of " + name;
                break;
            case 14:  // of no kind
                name = Numbered("Notes", i) + ".txt";
                break;
            case 15:  // the package is missing: the line goes
                // The line enters the index but no Package is made, so FinalIndex() and
                // IndexMatchesCache() both expect it to be gone. The continue goes on to the next
                // line of the loop and skips the shared steps below the switch.
                lines_.push_back(package.key + "=" + name);
                old_index_ += lines_.back() + "\r\n";
                continue;
            case 16:  // this name and the next differ only in case: both are kept
                name = Numbered("Twin", i) + ".unr";
                break;
            case 17:
                // The number is i - 1 so that it equals the line before: Twin00016.unr is followed
                // by TWIN00016.UNR.
                name = Numbered("TWIN", i - 1) + ".UNR";
                break;
            case 18:  // given to --except
                name = Numbered("Listed", i) + ".utx";
                listed_.push_back(name);
                break;
            default:
                package.destination = std::string(kind.folder) + "/" + name;
                break;
        }
        // A blocked package has a destination as well, because Write() needs a place for the
        // blocker. A package can therefore move only if its destination is set and its blocker is
        // empty.
        if (!package.blocker.empty()) package.destination = std::string(kind.folder) + "/" + name;
        package.line = package.key + "=" + name;
        lines_.push_back(package.line);
        old_index_ += package.line + "\r\n";
        packages_.push_back(std::move(package));
    }
}

void LargeGame::Write() const {
    for (const std::string& name : elsewhere_) {
        // The links are made before MakeFolders(), while their names are still free; creating one
        // over an existing name throws. A relative root would be resolved from the link's own
        // folder here, but from the working directory by create_directories.
        std::filesystem::create_directories(elsewhere_root_ / name);
        std::filesystem::create_directories(game_.folder());
        std::filesystem::create_directory_symlink(elsewhere_root_ / name, game_.At(name));
    }
    game_.MakeFolders();
    for (const Package& package : packages_) {
        game_.AddCachedPackage(package.key, package.content);
        if (!package.blocker.empty())
            WriteFileBytes(game_.At(package.destination), package.blocker);
    }
    game_.WriteIndexBytes(old_index_);
}

std::vector<std::string> LargeGame::SweepArguments() const {
    // These kinds must agree with kMovedKinds, since the destinations planned from that table are
    // what Inspect() looks for.
    std::vector<std::string> arguments{"--only", "maps,music,sounds,textures", "--save"};
    for (const std::string& name : listed_) {
        arguments.push_back("--except");
        arguments.push_back(name);
    }
    arguments.push_back(game_.FolderText());
    return arguments;
}

std::size_t LargeGame::blocked_count() const {
    std::size_t count = 0;
    for (const Package& package : packages_) count += package.blocker.empty() ? 0 : 1;
    return count;
}

std::string LargeGame::FinalIndex() const {
    std::string index = "[Cache]\r\n";
    for (const Package& package : packages_) {
        // Keeps what cannot move, in the old order. Of 20 lines these are 12, 13, 14, 16, 17 and
        // 18.
        if (package.destination.empty() || !package.blocker.empty()) index += package.line + "\r\n";
    }
    return index;
}

std::filesystem::path LargeGame::Cached(const Package& package) const {
    return game_.At("Cache") / (package.key + ".uxx");
}

LargeGame::State LargeGame::Inspect() const {
    State state;
    for (const Package& package : packages_) {
        const bool cached = Exists(Cached(package));
        // Blocked packages are excluded, or the blocker at the destination would be taken for a
        // moved copy.
        const bool movable = !package.destination.empty() && package.blocker.empty();
        const bool moved = movable && Exists(game_.folder() / package.destination);
        if (cached && ReadFileBytes(Cached(package)) != package.content) {
            state.problems.push_back(package.key + ": cached bytes altered");
        }
        if (moved && ReadFileBytes(game_.folder() / package.destination) != package.content) {
            state.problems.push_back(package.key + ": moved bytes altered");
        }
        if (!package.blocker.empty() &&
            ReadFileBytes(game_.folder() / package.destination) != package.blocker) {
            state.problems.push_back(package.key + ": the file at its destination was touched");
        }
        // Each package falls into exactly one of these four outcomes, even if its bytes were
        // already reported as altered.
        if (cached && moved) {
            ++state.both;
        } else if (cached) {
            ++state.cached;
        } else if (moved) {
            ++state.moved;
        } else {
            state.problems.push_back(package.key + ": in neither place");
        }
    }
    const std::filesystem::path index = game_.folder() / "Cache" / "cache.ini";
    if (!Exists(index)) {
        state.problems.push_back("cache.ini is missing");
    } else {
        const std::string bytes = ReadFileBytes(index);
        // Both flags stay false when the index is missing, and both are true for a game of zero
        // lines.
        state.index_is_old = bytes == old_index_;
        state.index_is_final = bytes == FinalIndex();
    }
    return state;
}

std::string LargeGame::IndexMatchesCache() const {
    std::set<std::string> cached_lines;
    for (const Package& package : packages_) {
        // A package in both places still counts as cached, so its line is expected to remain.
        if (Exists(Cached(package))) cached_lines.insert(package.line);
    }
    std::string expected = "[Cache]\r\n";
    // Walks lines_ and not the set, because the set is sorted and the index must keep its old
    // order.
    for (const std::string& line : lines_) {
        if (cached_lines.count(line) > 0) expected += line + "\r\n";
    }
    const std::string actual = ReadFileBytes(game_.folder() / "Cache" / "cache.ini");
    if (actual == expected) return {};
    // Only sizes are told, and they can be equal when the contents differ.
    return "cache.ini holds " + std::to_string(actual.size()) + " bytes, expected " +
           std::to_string(expected.size());
}

std::vector<std::string> LargeGame::OrphanedLines() const {
    const std::string index = ReadFileBytes(game_.folder() / "Cache" / "cache.ini");
    std::vector<std::string> orphaned;
    for (const Package& package : packages_) {
        if (Exists(Cached(package)) &&
            index.find("\r\n" + package.line + "\r\n") == std::string::npos) {
            orphaned.push_back(package.line);
        }
    }
    return orphaned;
}

std::vector<std::string> LargeGame::StrayFiles() const {
    std::set<std::filesystem::path> known;
    for (const Package& package : packages_) {
        // Blocked destinations are known too, so a blocker is not stray. Only names are compared:
        // a partial file under a planned name is left for Inspect() to find by its bytes.
        if (!package.destination.empty()) known.insert(game_.folder() / package.destination);
    }
    std::vector<std::string> stray;
    for (const Kind& kind : kMovedKinds) {
        for (const auto& entry :
             std::filesystem::directory_iterator(game_.folder() / kind.folder)) {
            if (known.count(game_.folder() / kind.folder / entry.path().filename()) == 0) {
                stray.push_back(entry.path().filename().string());
            }
        }
    }
    return stray;
}

}  // namespace stowfold::testing

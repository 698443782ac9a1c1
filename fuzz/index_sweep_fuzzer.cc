// The cache index reader with the whole sweep on any cache.ini: written into
// a fresh game folder with the five kind folders and some cached packages,
// previewed by DryRunSweep, then swept by RunSweep, through the real POSIX
// layer. The dry run must change nothing and log what the run then logs; no
// file may appear outside the game's six folders or be lost, and the
// rewritten index must read back as exactly the lines that stay, by a model
// of the run's rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/cache_index.h"
#include "core/dry_run.h"
#include "core/exception_list.h"
#include "core/game_folder.h"
#include "core/package_kind.h"
#include "core/run_sweep.h"
#include "fuzz/scratch_folder.h"
#include "platform/errors.h"
#include "platform/posix/cp1252_locale.h"
#include "platform/posix/posix_file_system.h"

namespace {

namespace fs = std::filesystem;
using namespace stowfold;
using stowfold::fuzz::Require;

// Indexed by IndexOf(kind) wherever a package's folder is needed, so the order must stay that of
// the kinds.
constexpr const char* kKindFolders[] = {"Maps", "Music", "Sounds", "System", "Textures"};
constexpr std::size_t kMostCachedPackages = 16;
constexpr std::size_t kLongestCachedKey = 64;
constexpr std::size_t kLongestHostName = 255;

// The index bytes as a file, for reading them the way the run reads them.
class MemoryFile final : public SequentialFile {
  public:
    // Keeps only a view, so the bytes must outlive the reader that owns this file.
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t room) override {
        // Once the view is used up the count is 0, which is how a SequentialFile tells its end.
        const std::size_t count = std::min(room, bytes_.size());
        std::memcpy(buffer, bytes_.data(), count);
        bytes_.remove_prefix(count);
        return count;
    }
    void Close() override {}

  private:
    std::string_view bytes_;
};

// Keeps order and duplicates, since KeptLinesMatch compares line by line. The first line is
// skipped whatever it holds, so an entry there is never seen.
std::vector<std::string> EntryLines(std::string_view bytes) {
    IndexReader reader(std::make_unique<MemoryFile>(bytes));
    reader.SkipLine();
    std::vector<std::string> lines;
    std::string line;
    while (!reader.AtEnd()) {
        reader.ReadLine(line);
        lines.push_back(line);
    }
    return lines;
}

void WriteFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush comes before the test so that a failure to write the buffered bytes is noticed
    // here and not lost in the destructor.
    Require(static_cast<bool>(out.flush()), "the scene is written");
}

// A file that cannot be opened reads as empty, which the header check after the run then refuses.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both signs count, because the file system takes either one as a folder separator on POSIX.
bool HoldsSeparator(std::string_view text) {
    return text.find_first_of("/\\") != std::string_view::npos;
}

// The game folder before the run, as the model of the run sees it.
struct Scene {
    std::set<std::string> cached_keys;        // lowered keys of the cached packages
    std::set<std::string> taken[kKindCount];  // lowered names in each kind folder
    std::size_t files = 0;                    // every file but cache.ini
};

// Goes through the lines in index order and gives each new, usable key a file in Cache that holds
// the line itself. Lines left without a file are wanted too: they give the run entries whose
// package is missing.
Scene WriteScene(const fs::path& game, const std::vector<std::string>& lines,
                 const Locale& locale) {
    Scene scene;
    std::size_t eligible = 0;
    for (const std::string& line : lines) {
        // Bounds the files made for one input. A line with a further key finds no cached package,
        // and ModelRun reckons with that through cached_keys.
        if (scene.cached_keys.size() == kMostCachedPackages) break;
        const IndexLine split = SplitIndexLine(line);
        // The key becomes part of a host path below, so one that is not a plain name must not get
        // as far as WriteFile.
        if (!IsSafePathPart(split.key) || split.key.size() > kLongestCachedKey) continue;
        const std::string lowered_key = locale.Lower(split.key);
        // Keys that differ only in case name one package to the run, but would be two files on a
        // case-sensitive host.
        if (!scene.cached_keys.insert(lowered_key).second) continue;
        WriteFile(game / "Cache" / (std::string(split.key) + ".uxx"), line);
        ++scene.files;
        // Every third package finds its name taken in its kind folder; a
        // name taken already is not written again.
        const std::optional<PackageKind> kind = KindOfName(split.name, locale);
        // Only packages with a kind are counted, so the 3rd, 6th, 9th, 12th and 15th of them can
        // find their name taken. One whose name is unsafe or too long uses up its turn without a
        // file.
        if (kind && ++eligible % 3 == 0 && IsSafePathPart(split.name) &&
            split.name.size() <= kLongestHostName &&
            scene.taken[IndexOf(*kind)].insert(locale.Lower(split.name)).second) {
            WriteFile(game / kKindFolders[IndexOf(*kind)] / std::string(split.name), "taken");
            ++scene.files;
        }
    }
    return scene;
}

// A line's fate by the run's rules; a key with a separator may reach any
// file through "..", so its line may stay or go.
enum class Fate { kKept, kDropped, kMoved, kFailed, kEither };

// Takes the scene by value because each modelled move changes it for the lines after. The order of
// the tests is itself the rule: the first that applies settles the line.
std::vector<Fate> ModelRun(const std::vector<std::string>& lines, Scene scene,
                           const KindSelection& selected, const ExceptionList& exceptions,
                           const Locale& locale) {
    std::vector<Fate> fates;
    for (const std::string& line : lines) {
        const IndexLine split = SplitIndexLine(line);
        const std::string lowered_name = locale.Lower(split.name);
        const std::optional<PackageKind> kind = KindOfLoweredName(lowered_name);
        const std::string lowered_key = locale.Lower(split.key);
        // Comes first, so a listed name keeps its line even when its package is not in the cache.
        if (exceptions.ContainsLowered(lowered_name)) {
            fates.push_back(Fate::kKept);
        } else if (!kind) {
            fates.push_back(split.name.empty() ? Fate::kDropped : Fate::kKept);
        } else if (split.key.find('\0') != std::string_view::npos) {
            // Tested ahead of the separators, so a key holding both a NUL and a separator still
            // has a definite fate.
            fates.push_back(selected[IndexOf(*kind)] ? Fate::kFailed : Fate::kKept);
        } else if (HoldsSeparator(split.key)) {
            fates.push_back(Fate::kEither);
        } else if (scene.cached_keys.count(lowered_key) == 0) {
            // Tested before the selection: a line whose package is missing goes even when its kind
            // is not selected.
            fates.push_back(Fate::kDropped);
        } else if (!selected[IndexOf(*kind)]) {
            fates.push_back(Fate::kKept);
        } else if (!IsSafePathPart(split.key) || !IsSafePathPart(split.name) ||
                   split.name.size() > kLongestHostName ||
                   scene.taken[IndexOf(*kind)].count(lowered_name) > 0) {
            fates.push_back(Fate::kFailed);
        } else {
            // Later lines see this move. If key A comes twice, the first line moves the package
            // and the second is dropped; if keys A and B give the same name, A moves and B fails
            // because the name is now taken.
            scene.cached_keys.erase(lowered_key);
            scene.taken[IndexOf(*kind)].insert(lowered_name);
            fates.push_back(Fate::kMoved);
        }
    }
    return fates;
}

// True when `kept` is `lines` less those that go, with the undecided ones
// either kept or not, in order.
bool KeptLinesMatch(const std::vector<std::string>& lines, const std::vector<Fate>& fates,
                    const std::vector<std::string>& kept) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool matches = next < kept.size() && kept[next] == lines[i];
        switch (fates[i]) {
            case Fate::kKept:
            case Fate::kFailed:
                if (!matches) return false;
                ++next;
                break;
            case Fate::kEither:
                if (matches) ++next;
                break;
            case Fate::kDropped:
            case Fate::kMoved:
                break;
        }
    }
    // Anything left over is a line that should have gone or was never in the old index.
    return next == kept.size();
}

// A move changes a file's folder but not the total, so the same `files` holds before and after the
// run.
void RequireOnlyGameFiles(const fs::path& root, const fs::path& game, std::size_t files) {
    std::size_t found = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        Require(entry.path() == game, "nothing is written beside the game folder");
    }
    for (const auto& entry : fs::directory_iterator(game)) {
        const std::string name = entry.path().filename().string();
        Require(entry.is_directory() && !entry.is_symlink(), "the game folder holds folders only");
        Require(name == "Cache" || std::find(std::begin(kKindFolders), std::end(kKindFolders),
                                             name) != std::end(kKindFolders),
                "the game folder holds its six folders only");
        for (const auto& file : fs::directory_iterator(entry.path())) {
            Require(file.is_regular_file() && !file.is_symlink(), "no folder is made in them");
            // Only cache.ini in Cache is left out of the count, as Scene::files leaves it out; a
            // cache.new left behind would make the total one too high.
            if (name != "Cache" || file.path().filename() != "cache.ini") ++found;
        }
    }
    Require(found == files, "no file is lost, none is added, no cache.new is left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static posix::Cp1252Locale locale;
    // Lives on from input to input while WriteFile makes the scenes behind its back, so it depends
    // on its cached listings being forgotten when a run starts.
    static posix::PosixFileSystem file_system;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fs::path root = fuzz::ScratchRoot() / "run";
    const fs::path game = root / "game";
    // Clears what the last input left, so that a failing input also fails when replayed alone.
    fuzz::MakeEmptyFolder(root);
    fs::create_directories(game / "Cache");
    for (const char* folder : kKindFolders) fs::create_directories(game / folder);

    const std::vector<std::string> lines = EntryLines(bytes);
    const Scene scene = WriteScene(game, lines, locale);
    WriteFile(game / "Cache" / "cache.ini", bytes);
    // The header's first byte, never read as an entry, picks the kinds.
    KindSelection selected{};
    for (std::size_t i = 0; i < kKindCount; ++i) {
        // A clear bit selects the kind. An index that starts with '[' (0x5B, binary 01011011) has
        // only bit 2 clear among the lowest five, so of the five folders only Sounds is selected.
        // An empty input has no first byte to read and selects every kind.
        selected[i] = size == 0 || ((data[0] >> i) & 1) == 0;
    }

    ExceptionList exceptions(locale);
    exceptions.Insert("Listed.unr");
    const std::string folder_text = (game / "System").string();

    std::vector<std::string> previewed;
    std::vector<MessageKind> previewed_boxes;
    SweepOperations preview;
    preview.add_log_line = [&](const std::string& line) { previewed.push_back(line); };
    preview.save_settings = [] { Require(false, "a dry run saves nothing"); };
    // Only the kind of box is kept for the comparison with the run; its text is ignored.
    preview.show_message = [&](MessageKind kind, const std::string&) {
        previewed_boxes.push_back(kind);
    };
    try {
        // The preview must come before the run, while the scene is untouched, or the two logs
        // would not describe the same start.
        DryRunSweep(file_system, locale, folder_text, selected, PackageCheck::kOff, exceptions,
                    preview);
    } catch (const Error& error) {
        Require(false, "a dry run over a sound game folder raises no error");
    }
    RequireOnlyGameFiles(root, game, scene.files);
    Require(ReadFile(game / "Cache" / "cache.ini") == bytes, "the dry run leaves the index alone");

    SweepShared shared;
    std::vector<std::string> logged;
    std::size_t copied = 0;
    std::size_t failed = 0;
    std::vector<MessageKind> boxes;
    SweepOperations operations;
    operations.add_log_line = [&](const std::string& line) {
        logged.push_back(line);
        if (line.ends_with(" - copied")) ++copied;
        // Every kFailed line is expected under this one wording, whether the name was taken,
        // unsafe or too long, or the key held a NUL.
        if (line.ends_with(" - error (file exists)")) ++failed;
    };
    operations.save_settings = [] {};
    operations.show_message = [&](MessageKind kind, const std::string&) { boxes.push_back(kind); };
    try {
        RunSweep(file_system, locale, folder_text, selected, PackageCheck::kOff, exceptions, shared,
                 operations);
    } catch (const Error& error) {
        Require(false, "a run over a sound game folder raises no error");
    }
    Require(boxes.size() == 1 && boxes[0] != MessageKind::kError, "the run was done");
    Require(logged == previewed && boxes == previewed_boxes, "the dry run logs what the run logs");

    RequireOnlyGameFiles(root, game, scene.files);
    const std::string rewritten = ReadFile(game / "Cache" / "cache.ini");
    // Holds with no entries left too: the header line alone both starts and ends the text.
    Require(rewritten.starts_with("[Cache]\r\n") && rewritten.ends_with("\r\n"),
            "the index is rewritten whole");
    const std::vector<std::string> kept = EntryLines(rewritten);
    // Joining the lines again shows up any byte that is neither header nor entry, and any line
    // ended otherwise than by CR LF.
    std::string written_again = "[Cache]\r\n";
    for (const std::string& line : kept) written_again += line + "\r\n";
    Require(written_again == rewritten, "every line of the new index reads back as written");

    // `scene` still describes the folder as it was before the run, which is where the model has to
    // start.
    const std::vector<Fate> fates = ModelRun(lines, scene, selected, exceptions, locale);
    Require(KeptLinesMatch(lines, fates, kept), "the new index holds exactly the lines that stay");
    const auto count = [&fates](Fate fate) {
        return static_cast<std::size_t>(std::count(fates.begin(), fates.end(), fate));
    };
    const std::size_t either = count(Fate::kEither);
    // A kEither line may or may not have been moved, so the count is a range: with 2 kMoved and 1
    // kEither, 2 or 3 copies are accepted. Without kEither lines the count must be exact.
    Require(copied >= count(Fate::kMoved) && copied <= count(Fate::kMoved) + either,
            "every move is logged once");
    Require(failed >= count(Fate::kFailed) && failed <= count(Fate::kFailed) + either,
            "every failed move is logged once");
    Require((failed > 0) == (boxes[0] == MessageKind::kWarning), "failed moves give the warning");
    return 0;
}

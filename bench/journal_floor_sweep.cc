/*
 * Runs the floor's moves with a journal around them. The index lines become a list of planned
 * moves, threads fill in the sizes, and the list is written out as the journal before any package
 * moves. The index is replaced after the last move, and the closing digest line comes after that.
 * Each step waits for the one before it; only the size reads run in parallel.
 */
#include "bench/journal_floor_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/floor_sweep.h"

namespace stowfold::bench {

namespace {

struct PlannedMove {
    KindLine line;
    // Stays -1 when the cached file cannot be found, and goes into the journal as such.
    std::int64_t size = -1;
};

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) std::exit(3);
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    closedir(listing);
    return names;
}

// Reads the sizes in runs handed out to the threads, as a read-ahead would.
void ReadSizes(const std::string& cache, std::vector<PlannedMove>& moves, unsigned threads) {
    // Sizes are looked up relative to this open folder, which spares resolving the whole path for
    // each package.
    const int folder = open(cache.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0) std::exit(3);
    constexpr std::size_t kRun = 64;
    std::atomic<std::size_t> next{0};
    const auto read_runs = [&] {
        std::string name;
        // Each fetch_add claims 64 moves for one thread, so no two threads write the same size and
        // no lock is needed. With 150 moves the runs start at 0, 64 and 128; the last stops at
        // 150, and a claim of 192 ends a thread.
        for (std::size_t first; (first = next.fetch_add(kRun)) < moves.size();) {
            for (std::size_t at = first; at < std::min(first + kRun, moves.size()); ++at) {
                name.assign(moves[at].line.key).append(".uxx");
                struct stat info;
                if (fstatat(folder, name.c_str(), &info, 0) == 0) moves[at].size = info.st_size;
            }
        }
    };
    std::vector<std::thread> readers;
    for (unsigned started = 0; started < threads; ++started) readers.emplace_back(read_runs);
    if (threads == 0) read_runs();
    for (std::thread& reader : readers) reader.join();
    close(folder);
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) std::exit(3);
    fsync(fd);
    close(fd);
}

// Takes over `fd` and closes it. A failed open needs no check by the caller: write on -1 fails and
// ends the process.
void WriteSynced(int fd, const std::string& bytes) {
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::exit(3);
    }
    fsync(fd);
    close(fd);
}

// The journal's lines: every move with its size and line, then every line
// of the index as it was.
std::string JournalText(const std::string& root, const std::vector<PlannedMove>& moves,
                        std::string_view index) {
    std::string text = "journal\nfolder " + root + "\n";
    // A move reads like "move Maps/Package-5.unr 74 KEY=Package-5.unr", where KEY is the package's
    // key.
    for (const PlannedMove& move : moves) {
        text.append("move ").append(move.line.folder).append(move.line.name);
        text.append(" ").append(std::to_string(move.size)).append(" ");
        text.append(move.line.line).append("\n");
    }
    while (!index.empty()) {
        const std::size_t end = index.find("\r\n");
        text.append("index ").append(index.substr(0, end)).append("\n");
        index.remove_prefix(end == std::string_view::npos ? index.size() : end + 2);
    }
    return text;
}

}  // namespace

void JournalFloorSweep(const std::string& root, const std::string& state_folder,
                       unsigned threads) {
    const std::string cache = root + "Cache";
    const std::string bytes = ReadWholeFile(cache + "/cache.ini");
    // Read for its cost: a run reads it to find names without regard to case.
    const std::vector<std::string> listed = ListFolder(cache);
    std::vector<PlannedMove> moves;
    // The moves hold views into `bytes`, which must stay alive and unchanged until the last
    // rename.
    ForEachKindLine(bytes, [&](const KindLine& line) { moves.push_back({line}); });
    ReadSizes(cache, moves, threads);

    const std::string journal = state_folder + "/game.journal";
    const std::string temporary = journal + ".tmp";
    WriteSynced(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                JournalText(root, moves, bytes));
    // The file is synced under its temporary name first, and the folder after the rename, so the
    // journal is complete on disk under its final name before a package moves.
    rename(temporary.c_str(), journal.c_str());
    SyncFolder(state_folder);

    std::string from;
    std::string to;
    for (const PlannedMove& move : moves) {
        from.assign(cache).append("/").append(move.line.key).append(".uxx");
        to.assign(root).append(move.line.folder).append(move.line.name);
        rename(from.c_str(), to.c_str());
    }
    ReplaceIndexWith(root, bytes);
    SyncFolder(cache);
    // Opened for appending, so the moves already recorded stay in front of the digest.
    WriteSynced(open(journal.c_str(), O_WRONLY | O_APPEND), "digest 0123456789abcdef\n");
}

}  // namespace stowfold::bench

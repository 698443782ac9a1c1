// The yardstick of speed and memory: stowfold-sweep run as people run it
// (its own process, the log written to a file), beside the floor of a bare
// loop and that loop with the undo journal's least work besides, on
// generated game folders. Prints one table with a column for each
// program given, so that two builds can be set side by side in one run.
// Usage: stowfold_bench [--work DIR] [--memory-work DIR] [--qt-bench NAME=PATH]
//                       [--sweep-only] NAME=PATH...
// --sweep-only stops after the rows of packages moving.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/floor_sweep.h"
#include "bench/journal_floor_sweep.h"
#include "bench/sample_game.h"
#include "bench/store_file.h"
#include "bench/sweep_process.h"
#include "platform/posix/file_prefetch.h"

namespace stowfold::bench {

namespace {

// Each cell is the best of this many runs; this machine's times swing by a
// third from one run to the next.
constexpr int kRepeats = 5;
// A cell stops repeating once its runs took this long together.
constexpr double kCellBudgetSeconds = 20;

struct Program {
    std::string name;
    std::string path;
};

struct Options {
    std::string work = "/tmp";
    std::string memory_work;
    std::optional<Program> qt_bench;
    bool sweep_only = false;
    std::vector<Program> programs;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "stowfold_bench: %s\n", what.c_str());
    std::exit(2);
}

std::optional<Program> ParseProgram(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    return Program{text.substr(0, equals), text.substr(equals + 1)};
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--work" && has_value) {
            options.work = argv[++i];
        } else if (argument == "--memory-work" && has_value) {
            options.memory_work = argv[++i];
        } else if (argument == "--qt-bench" && has_value) {
            options.qt_bench = ParseProgram(argv[++i]);
            if (!options.qt_bench) Fail("--qt-bench takes NAME=PATH");
        } else if (argument == "--sweep-only") {
            options.sweep_only = true;
        } else if (const auto program = ParseProgram(argument)) {
            options.programs.push_back(*program);
        } else {
            Fail("usage: stowfold_bench [--work DIR] [--memory-work DIR] "
                 "[--qt-bench NAME=PATH] [--sweep-only] NAME=PATH...");
        }
    }
    if (options.programs.empty()) Fail("no program to time");
    if (options.memory_work.empty()) {
        struct stat info;
        options.memory_work = stat("/dev/shm", &info) == 0 ? "/dev/shm" : options.work;
    }
    return options;
}

std::string FreshFolder(const std::string& parent, const std::string& name) {
    const std::string folder = parent + "/stowfold-bench-" + std::to_string(getpid()) + "-" + name;
    RemoveTree(folder);
    if (mkdir(folder.c_str(), 0755) != 0) Fail("cannot make " + folder);
    return folder;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return taken.count();
}

class Bench {
  public:
    explicit Bench(Options options) : options_(std::move(options)) {
        work_ = FreshFolder(options_.work, "work");
    }
    ~Bench() { RemoveTree(work_); }

    // Seconds of one run of `program` on a fresh game of `shape`, with the
    // store as a returning user left it, holding `other_keys` keys besides.
    // A program that does not know one of `options` (usage, status 64) gives
    // no figure.
    std::optional<double> TimeSweep(const Program& program, const SampleGameShape& shape,
                                    const std::vector<std::string>& options,
                                    std::size_t other_keys = 0) {
        const std::string root = work_ + "/game/";
        const std::string home = work_ + "/home";
        MakeSampleGame(root, shape);
        RemoveTree(home);
        mkdir(home.c_str(), 0755);
        WriteStoreFile(home + "/config", other_keys);
        sync();
        std::vector<std::string> arguments = options;
        arguments.push_back(root + "System");
        const ProcessRun run = RunProgram(program.path, arguments, home, work_ + "/log");
        RemoveTree(root);
        if (run.status == 64) return std::nullopt;
        if (run.status < 0 || run.status > 1) Fail(program.name + " failed on a sample game");
        return run.seconds;
    }

    double TimeFloor(const SampleGameShape& shape) {
        const std::string root = work_ + "/game/";
        MakeSampleGame(root, shape);
        sync();
        const double taken = Seconds([&] { FloorSweep(root); });
        RemoveTree(root);
        return taken;
    }

    // The floor with the journal's least work besides, its size reads shared
    // by as many threads as the program's read-ahead takes.
    double TimeJournalFloor(const SampleGameShape& shape) {
        const std::string root = work_ + "/game/";
        const std::string state = work_ + "/state";
        MakeSampleGame(root, shape);
        RemoveTree(state);
        mkdir(state.c_str(), 0755);
        sync();
        const unsigned threads = posix::ReadAheadThreadsFor(std::thread::hardware_concurrency());
        const double taken = Seconds([&] { JournalFloorSweep(root, state, threads); });
        RemoveTree(root);
        return taken;
    }

    // Seconds of `--list-exceptions` over a store with `other_keys` keys.
    double TimeLoad(const Program& program, std::size_t other_keys) {
        const std::string home = work_ + "/home";
        RemoveTree(home);
        mkdir(home.c_str(), 0755);
        WriteStoreFile(home + "/config", other_keys);
        sync();
        const ProcessRun run = RunProgram(program.path, {"--list-exceptions"}, home, work_ + "/log");
        if (run.status != 0) Fail(program.name + " --list-exceptions failed");
        return run.seconds;
    }

    // Peak resident MiB of a run over a 1,000,000-line index; the index's
    // size in MiB goes to `index_mib`.
    double PeakMib(const Program& program, std::size_t lines, double& index_mib) {
        const std::string folder = FreshFolder(options_.memory_work, "memory");
        const std::string root = folder + "/game/";
        const SampleGameShape shape{lines, 50, 20, 0, NameOrder::kAscending, true};
        index_mib = static_cast<double>(MakeSampleGame(root, shape)) / (1 << 20);
        const std::string home = folder + "/home";
        mkdir(home.c_str(), 0755);
        WriteStoreFile(home + "/config", 0);
        const ProcessRun run =
            RunProgramForPeak(program.path, {root + "System"}, home, folder + "/log");
        RemoveTree(folder);
        if (run.status < 0 || run.status > 1) Fail(program.name + " failed on the large game");
        return run.peak_kib / 1024.0;
    }

    double TrivialPeakMib(const Program& program) {
        const ProcessRun run = RunProgramForPeak(program.path, {"--version"}, work_, work_ + "/log");
        if (run.status != 0) Fail(program.name + " --version failed");
        return run.peak_kib / 1024.0;
    }

    const Options& options() const { return options_; }
    const std::string& work() const { return work_; }

  private:
    Options options_;
    std::string work_;
};

// One table: a row label, then a cell for the floor and one per program.
class Table {
  public:
    explicit Table(const std::vector<Program>& programs) {
        header_.push_back("floor");
        for (const Program& program : programs) header_.push_back(program.name);
    }

    void Row(const std::string& label, const std::vector<std::optional<double>>& cells,
             const char* format = "%.3f") {
        std::vector<std::string> texts;
        for (const std::optional<double>& cell : cells) {
            char text[32] = "-";
            if (cell) std::snprintf(text, sizeof text, format, *cell);
            texts.push_back(text);
        }
        rows_.push_back({label, texts});
    }

    void Print() const {
        std::size_t label_width = 0;
        for (const auto& row : rows_) label_width = std::max(label_width, row.label.size());
        std::printf("%-*s", static_cast<int>(label_width), "");
        for (const std::string& name : header_) std::printf("  %10s", name.c_str());
        std::printf("\n");
        for (const auto& row : rows_) {
            std::printf("%-*s", static_cast<int>(label_width), row.label.c_str());
            for (const std::string& cell : row.cells) std::printf("  %10s", cell.c_str());
            std::printf("\n");
        }
    }

  private:
    struct TableRow {
        std::string label;
        std::vector<std::string> cells;
    };
    std::vector<std::string> header_;
    std::vector<TableRow> rows_;
};

using Cells = std::vector<std::optional<double>>;

// The same run of every program, and of the floor when `floor` is given
// (column 0), alternated round by round, each round starting one column
// further on, so that all see the same machine and none always runs after
// the same one. A program whose run gives no figure gets an empty cell.
Cells ProgramCells(Bench& bench, const std::function<std::optional<double>(const Program&)>& once,
                   const std::function<double()>& floor = nullptr) {
    const std::vector<Program>& programs = bench.options().programs;
    const std::size_t columns = programs.size() + 1;
    Cells cells(columns);
    std::vector<double> total(columns, 0);
    std::vector<bool> failed(columns, false);
    failed[0] = floor == nullptr;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        for (std::size_t step = 0; step < columns; ++step) {
            const std::size_t column = (repeat + step) % columns;
            if (failed[column] || total[column] >= kCellBudgetSeconds) continue;
            const std::optional<double> taken =
                column == 0 ? std::optional<double>(floor()) : once(programs[column - 1]);
            if (!taken) {
                failed[column] = true;
                cells[column].reset();
                continue;
            }
            cells[column] = std::min(cells[column].value_or(1e300), *taken);
            total[column] += *taken;
        }
    }
    return cells;
}

Cells Ratio(const Cells& over, const Cells& under) {
    Cells ratio;
    for (std::size_t i = 0; i < over.size(); ++i) {
        if (over[i] && under[i] && *under[i] > 0) {
            ratio.push_back(*over[i] / *under[i]);
        } else {
            ratio.push_back(std::nullopt);
        }
    }
    return ratio;
}

// (a - base) / (b - base) for each column.
Cells GrowthBeyond(const Cells& a, const Cells& b, const Cells& base) {
    Cells growth;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] && b[i] && base[i] && *b[i] - *base[i] > 0) {
            growth.push_back((*a[i] - *base[i]) / (*b[i] - *base[i]));
        } else {
            growth.push_back(std::nullopt);
        }
    }
    return growth;
}

// The Qt window's figure, from the bench built beside the window.
std::optional<double> QtLogSeconds(const Bench& bench) {
    if (!bench.options().qt_bench) return std::nullopt;
    const std::string out = bench.work() + "/qt.out";
    const std::string home = bench.work() + "/qt-home";
    mkdir(home.c_str(), 0755);
    const ProcessRun run = RunProgram(bench.options().qt_bench->path, {bench.work()}, home, out);
    std::FILE* file = std::fopen(out.c_str(), "r");
    double seconds = -1;
    if (run.status != 0 || file == nullptr || std::fscanf(file, "%lf", &seconds) != 1) {
        Fail("the Qt bench failed");
    }
    std::fclose(file);
    return seconds;
}

}  // namespace

int Main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench bench(ParseOptions(argc, argv));
    const std::vector<Program>& programs = bench.options().programs;
    Table table(programs);

    // Every package moving, the store as a returning user left it.
    // The floor with the journal's work runs in the floor's turn of each
    // round, just before it, and keeps its best time too.
    Cells sweep[2];
    double journal_floor[2] = {1e300, 1e300};
    const std::size_t sweep_lines[2] = {10'000, 100'000};
    for (int size = 0; size < 2; ++size) {
        const SampleGameShape shape{sweep_lines[size]};
        sweep[size] = ProgramCells(
            bench, [&](const Program& program) { return bench.TimeSweep(program, shape, {}); },
            [&] {
                journal_floor[size] = std::min(journal_floor[size], bench.TimeJournalFloor(shape));
                return bench.TimeFloor(shape);
            });
    }
    const char* const sweep_labels[2] = {"sweep, 10,000 packages moving (s)",
                                         "sweep, 100,000 packages moving (s)"};
    for (int size = 0; size < 2; ++size) {
        const Cells& cells = sweep[size];
        table.Row(sweep_labels[size], cells);
        table.Row("  ratio to the floor", Ratio(cells, Cells(cells.size(), cells[0])), "%.2f");
        Cells with_journal(cells.size());
        with_journal[0] = journal_floor[size];
        table.Row("  floor and the journal's least work (s)", with_journal);
        Cells journal_to_floor(cells.size());
        journal_to_floor[0] = journal_floor[size] / *cells[0];
        table.Row("    its ratio to the floor", journal_to_floor, "%.2f");
        Cells to_journal = Ratio(cells, Cells(cells.size(), journal_floor[size]));
        to_journal[0].reset();
        table.Row("  ratio to the floor and the journal's least work", to_journal, "%.2f");
    }
    table.Row("  growth 100,000 / 10,000", Ratio(sweep[1], sweep[0]), "%.2f");

    // The same 100,000 with every cached package's header read before its move.
    Cells checked = ProgramCells(bench, [&](const Program& program) {
        return bench.TimeSweep(program, SampleGameShape{100'000}, {"--check-packages"});
    });
    checked[0] = sweep[1][0];
    table.Row("sweep, 100,000 moving, --check-packages (s)", checked);
    table.Row("  ratio to the floor", Ratio(checked, Cells(checked.size(), checked[0])), "%.2f");
    if (bench.options().sweep_only) {
        table.Print();
        return 0;
    }

    // Names of no kind and no cached files: the runs differ only in the
    // exception list that the repeated names make.
    const auto index_cells = [&](std::size_t names, NameOrder order) {
        const SampleGameShape shape{100'000, 0, 1, names, order};
        return ProgramCells(bench, [&](const Program& program) {
            return bench.TimeSweep(program, shape, {});
        });
    };
    const Cells distinct = index_cells(100'000, NameOrder::kRandom);
    const Cells random_twice = index_cells(50'000, NameOrder::kRandom);
    const Cells descending_twice = index_cells(50'000, NameOrder::kDescending);
    table.Row("index of 100,000 distinct names (s)", distinct);
    table.Row("50,000 names twice, random order (s)", random_twice);
    table.Row("  ratio to distinct", Ratio(random_twice, distinct), "%.2f");
    table.Row("50,000 names twice, descending order (s)", descending_twice);
    table.Row("  ratio to distinct", Ratio(descending_twice, distinct), "%.2f");

    // The store: a load alone, and a one-package run that saves every value.
    Cells load[3];
    Cells save[3];
    const std::size_t other_keys[3] = {0, 5'000, 50'000};
    const SampleGameShape one_package{1};
    for (int size = 0; size < 3; ++size) {
        load[size] = ProgramCells(
            bench, [&](const Program& program) { return bench.TimeLoad(program, other_keys[size]); });
        save[size] = ProgramCells(bench, [&](const Program& program) {
            return bench.TimeSweep(program, one_package, {"--save"}, other_keys[size]);
        });
    }
    for (int size = 0; size < 3; ++size) {
        const std::string keys = size == 0 ? "no" : size == 1 ? "5,000" : "50,000";
        table.Row("store, " + keys + " other keys: load (s)", load[size]);
        table.Row("store, " + keys + " other keys: run with --save (s)", save[size]);
    }
    table.Row("  load, 50,000 / 5,000 beyond no keys", GrowthBeyond(load[2], load[1], load[0]),
              "%.1f");
    table.Row("  run with --save, 50,000 / 5,000 beyond no keys",
              GrowthBeyond(save[2], save[1], save[0]), "%.1f");

    if (bench.options().qt_bench) {
        Cells qt(programs.size() + 1);
        const std::optional<double> seconds = QtLogSeconds(bench);
        for (std::size_t i = 0; i < programs.size(); ++i) {
            if (programs[i].name == bench.options().qt_bench->name) qt[i + 1] = seconds;
        }
        table.Row("Qt window, 100,000 log lines beyond the sweep (s)", qt);
    }

    Cells peak{std::nullopt};
    Cells limit{std::nullopt};
    Cells trivial{std::nullopt};
    constexpr std::size_t kLargeLines = 1'000'000;
    for (const Program& program : programs) {
        double index_mib = 0;
        peak.push_back(bench.PeakMib(program, kLargeLines, index_mib));
        limit.push_back(index_mib + 16);
        trivial.push_back(bench.TrivialPeakMib(program));
    }
    table.Row("peak memory, 1,000,000 lines (MiB)", peak, "%.1f");
    table.Row("  index size + 16 MiB", limit, "%.1f");
    table.Row("  peak of --version (MiB)", trivial, "%.1f");

    table.Print();
    return 0;
}

}  // namespace stowfold::bench

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == stowfold::bench::kLauncherFlag) {
        return stowfold::bench::RunLauncher(argc, argv);
    }
    return stowfold::bench::Main(argc, argv);
}

// Prints the sweep's time beside its floor at two index sizes, and its peak
// memory on a large index. Usage: stowfold_bench [work-folder]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/floor_sweep.h"
#include "bench/sample_game.h"
#include "core/exception_list.h"
#include "core/run_sweep.h"
#include "platform/platform.h"

namespace stowfold::bench {

namespace {

constexpr int kRepeats = 3;

void Sweep(const std::string& root, PackageCheck check) {
    const std::unique_ptr<FileSystem> file_system = MakeHostFileSystem();
    const std::unique_ptr<Locale> locale = MakeHostLocale();
    ExceptionList exceptions(*locale);
    SweepShared shared;
    std::size_t log_lines = 0;
    SweepOperations operations;
    operations.add_log_line = [&log_lines](const std::string&) { ++log_lines; };
    operations.save_settings = [] {};
    operations.show_message = [](MessageKind, const std::string&) {};
    RunSweep(*file_system, *locale, root + "System", {true, true, true, true, true}, check,
             exceptions, shared, operations);
}

void SweepUnchecked(const std::string& root) { Sweep(root, PackageCheck::kOff); }
void SweepChecked(const std::string& root) { Sweep(root, PackageCheck::kOn); }

// Seconds taken by `work` on a fresh sample game; the game is removed after.
double TimeOn(const std::string& root, const SampleGameShape& shape,
              const std::function<void(const std::string&)>& work) {
    MakeSampleGame(root, shape);
    sync();
    const auto start = std::chrono::steady_clock::now();
    work(root);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    RemoveTree(root);
    return taken.count();
}

struct Timing {
    double sweep;
    double checked;  // the sweep with --check-packages
    double floor;
};

// The best of a few alternating runs of each, so both see the same machine.
Timing TimeAt(const std::string& work, std::size_t lines) {
    const SampleGameShape shape{lines, 0, 0};
    Timing best{1e9, 1e9, 1e9};
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        best.sweep = std::min(best.sweep, TimeOn(work + "sweep/", shape, SweepUnchecked));
        best.checked = std::min(best.checked, TimeOn(work + "checked/", shape, SweepChecked));
        best.floor = std::min(best.floor, TimeOn(work + "floor/", shape, FloorSweep));
    }
    return best;
}

// Peak resident size in KiB of a child that runs `work`.
long PeakKibOfChild(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child < 0) std::exit(4);
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "memory run failed\n");
        std::exit(4);
    }
    return usage.ru_maxrss;
}

}  // namespace

int Main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string work = argc > 1 ? argv[1] : "/tmp";
    if (work.back() != '/') work += '/';
    work += "stowfold-bench-" + std::to_string(getpid()) + "/";
    RemoveTree(work);
    std::system(("mkdir -p " + work).c_str());

    // Memory first, while this process is still small: a forked child starts
    // with its parent's resident pages.
    const std::size_t big = 1'000'000;
    const std::string big_root = work + "memory/";
    const std::uint64_t index_bytes = MakeSampleGame(big_root, {big, 50, 20});
    const long baseline_kib = PeakKibOfChild([] {});
    const long peak_kib = PeakKibOfChild([&] { SweepUnchecked(big_root); });
    RemoveTree(big_root);
    const double index_mib = static_cast<double>(index_bytes) / (1 << 20);
    const double limit_mib = 3 * index_mib + 32;
    std::printf(
        "memory, %zu lines: index %.1f MiB, peak %.1f MiB (child at start %.1f MiB), "
        "target <= %.1f MiB: %s\n",
        big, index_mib, peak_kib / 1024.0, baseline_kib / 1024.0, limit_mib,
        peak_kib / 1024.0 <= limit_mib ? "met" : "MISSED");

    const Timing small = TimeAt(work, 10'000);
    const Timing large = TimeAt(work, 100'000);
    for (const auto& [lines, timing] : {std::pair{10'000, small}, std::pair{100'000, large}}) {
        std::printf(
            "time, %d lines, every package moving: sweep %.3f s, floor %.3f s, "
            "ratio %.2f\n",
            lines, timing.sweep, timing.floor, timing.sweep / timing.floor);
    }
    std::printf("ratio to floor at 100,000: %.2f (target <= 1.5: %s)\n", large.sweep / large.floor,
                large.sweep / large.floor <= 1.5 ? "met" : "MISSED");
    std::printf(
        "time, 100,000 lines, every package moving, --check-packages: sweep %.3f s, floor %.3f s, "
        "ratio %.2f (target <= 1.5: %s)\n",
        large.checked, large.floor, large.checked / large.floor,
        large.checked / large.floor <= 1.5 ? "met" : "MISSED");
    std::printf("growth 100,000 / 10,000: %.2f (target <= 12: %s)\n", large.sweep / small.sweep,
                large.sweep / small.sweep <= 12 ? "met" : "MISSED");
    RemoveTree(work);
    return 0;
}

}  // namespace stowfold::bench

int main(int argc, char** argv) { return stowfold::bench::Main(argc, argv); }

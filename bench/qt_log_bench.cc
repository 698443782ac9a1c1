// The Qt window's share of a 100,000-package run: the run through the
// window (offscreen, its outcome box closed as soon as it opens) less the
// same run with a log that only counts its lines. Prints the difference in
// seconds on standard output, the two times on standard error.
// Usage: stowfold_qt_bench WORK-FOLDER
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/sample_game.h"
#include "core/run_sweep.h"
#include "platform/platform.h"
#include "ui/main_form.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold::bench {
namespace {

constexpr std::size_t kLines = 100'000;

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return taken.count();
}

double CoreRun(const std::string& root) {
    Platform platform = MakeHostPlatform();
    ExceptionList exceptions(*platform.locale);
    SweepShared shared;
    std::size_t lines = 0;
    const SweepOperations operations{[&lines](const std::string&) { ++lines; }, [] {},
                                     [](MessageKind, const std::string&) {}};
    return Seconds([&] {
        RunSweep(*platform.file_system, *platform.locale, root + "System", {true, true, true, true, true},
                 PackageCheck::kOff, exceptions, shared, operations);
    });
}

double WindowRun(const std::string& root) {
    Platform platform = MakeHostPlatform();
    QtMainView view;
    TMainForm form(view, *platform.file_system, *platform.locale, *platform.settings);
    form.FormCreate();
    view.SetFolderText(root + "System");
    view.ShowCentred();
    QApplication::processEvents();
    // The outcome box is closed from its own event loop as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    closer.start(0);
    return Seconds([&] {
        form.BtnRunClick();
        if (view.LogText().size() < static_cast<qsizetype>(kLines)) std::exit(3);
    });
}

double OnFreshGame(const std::string& root, const std::function<double(const std::string&)>& run) {
    MakeSampleGame(root, SampleGameShape{kLines});
    sync();
    const double taken = run(root);
    RemoveTree(root);
    return taken;
}

}  // namespace
}  // namespace stowfold::bench

int main(int argc, char** argv) {
    using namespace stowfold::bench;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: stowfold_qt_bench WORK-FOLDER\n");
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/qt-game/";
    RemoveTree(root);
    double core = 1e300;
    double window = 1e300;
    for (int repeat = 0; repeat < 2; ++repeat) {
        core = std::min(core, OnFreshGame(root, CoreRun));
        window = std::min(window, OnFreshGame(root, WindowRun));
    }
    std::fprintf(stderr, "core run %.3f s, through the window %.3f s\n", core, window);
    std::printf("%.3f\n", window - core);
    return 0;
}

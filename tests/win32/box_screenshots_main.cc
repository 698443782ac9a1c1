// Shows the real window over a small sample game and runs it into each of
// its boxes in turn. Not a test: scripts/screenshot-win32.sh runs it and
// takes the pictures. At each box it writes NAME.ready into the folder named
// on the command line, waits for the script's NAME.taken, then presses OK.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "tests/support/sample_game.h"
#include "ui/main_form.h"
#include "ui/win32/win32_main_view.h"

namespace stowfold::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);

bool WaitFor(const std::function<bool()>& condition) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// On its own thread: waits for the box, signals that it is up, waits for
// the picture, then presses OK on it.
class BoxSignal final {
  public:
    BoxSignal(const std::filesystem::path& signals, const std::string& name, const char* caption)
        : thread_([this, signals, name, caption] {
              HWND box = nullptr;
              shown_ = WaitFor([&] {
                  box = FindWindowA("#32770", caption);
                  return box != nullptr && IsWindowVisible(box);
              });
              if (!shown_) return;
              WriteFileBytes(signals / (name + ".ready"), "");
              WaitFor([&] { return std::filesystem::exists(signals / (name + ".taken")); });
              PostMessageA(box, WM_COMMAND, IDOK, 0);
          }) {}
    ~BoxSignal() { thread_.join(); }
    BoxSignal(const BoxSignal&) = delete;
    BoxSignal& operator=(const BoxSignal&) = delete;

    bool shown() const { return shown_; }

  private:
    bool shown_ = false;
    std::thread thread_;
};

struct Step {
    const char* name;
    const char* caption;
    std::function<void()> prepare;
};

int Run(const std::filesystem::path& signals) {
    TempDir root;
    SampleGame game(root.path());
    game.WriteIndex({"K1=DM-Example.unr", "K2=Sky.utx", "K3=Crashsite.umx", "K4=Foo.uax",
                     "K5=Botpack.u", "K6=DM-Morpheus-Remix-Extended-Edition-Final.unr"});
    for (const char* key : {"K1", "K2", "K3", "K4", "K5", "K6"}) game.AddCachedPackage(key);
    WriteFileBytes(game.folder() / "Textures" / "Sky.utx", "already there");
    const std::string working_file = (game.folder() / "Cache" / "cache.new").string();

    Platform platform = MakeHostPlatform();
    win32::Win32MainView view(GetModuleHandleA(nullptr));
    TMainForm form(view, *platform.file_system, *platform.locale, *platform.settings);
    view.SetForm(&form);
    form.FormCreate();
    view.ShowCentred(SW_SHOW);

    const std::string folder_text = game.FolderText();
    const Step steps[] = {
        {"warning", "Warning", [&] { view.SetFolderText(folder_text); }},
        {"information", "Information",
         [&] { std::filesystem::remove(game.folder() / "Textures" / "Sky.utx"); }},
        {"error", "Error", [&] { view.SetFolderText(folder_text + "\\Missing\\System"); }},
        {"warning-window-aside", "Warning",
         [&] {
             view.SetFolderText(folder_text);
             game.WriteIndex({"K7=Sky.utx"});
             game.AddCachedPackage("K7");
             SetWindowPos(view.window(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         }},
        // Last: an I/O error leaves the window busy.
        {"stowfold", "Stowfold",
         [&] {
             WriteFileBytes(working_file, "in the way");
             SetFileAttributesA(working_file.c_str(), FILE_ATTRIBUTE_READONLY);
             view.ShowCentred(SW_SHOW);
         }},
    };
    int missing = 0;
    for (const Step& step : steps) {
        step.prepare();
        BoxSignal signal(signals, step.name, step.caption);
        form.BtnRunClick();
        if (!signal.shown()) {
            std::fprintf(stderr, "no %s box\n", step.name);
            ++missing;
        }
    }
    SetFileAttributesA(working_file.c_str(), FILE_ATTRIBUTE_NORMAL);
    return missing == 0 ? 0 : 1;
}

}  // namespace
}  // namespace stowfold::testing

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SIGNAL-FOLDER\n", argv[0]);
        return 64;
    }
    return stowfold::testing::Run(argv[1]);
}

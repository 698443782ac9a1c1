// Renders the main window after a sweep of a small sample game, with a few
// exception entries, into the PNG file named on the command line.

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <cstdio>

#include "platform/platform.h"
#include "tests/qt/modal_answerer.h"
#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/temp_dir.h"
#include "ui/main_form.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold::testing {
namespace {

// Sets up the stored values, the index and the cached packages before the form is created and run.
// Returns 0, or 1 when the picture cannot be written; the value becomes the exit code.
int Render(const char* png_file) {
    TempDir root;
    SampleGame game(root.path());
    ScopedUserStore store;
    store.Write(StoredValues(true, game.folder().string(),
                             "CTF-Face.unr/Botpack.u/dm-deck16][.unr/Skaarj.uax"));
    game.WriteIndex({"K1=DM-Example.unr", "K2=Sky.utx", "K3=Crashsite.umx", "K4=Foo.uax",
                     "K5=Botpack.u", "K6=DM-Morpheus-Remix-Extended-Edition-Final.unr"});
    // The same six keys as in the index above, so each entry has a cached package.
    for (const char* key : {"K1", "K2", "K3", "K4", "K5", "K6"}) game.AddCachedPackage(key);
    // `Sky.utx`, which the index lists under K2, already exists in the game's folder.
    WriteFileBytes(game.folder() / "Textures" / "Sky.utx", "already there");

    Platform platform = MakeHostPlatform();
    QtMainView view;
    TMainForm form(view, *platform.file_system, *platform.locale, *platform.settings);
    form.FormCreate();
    view.SetFolderText(game.FolderText());
    view.ShowCentred();
    {
        // A box that opens during the run would block for good with nobody there to click it.
        MessageBoxAnswerer answer_outcome;
        form.BtnRunClick();
    }
    view.findChild<QComboBox*>("ComboBoxExceptions")->setEditText("Botpack.u");
    // Handles pending events, such as log lines waiting for the pane, before the picture is taken.
    QApplication::processEvents();
    if (!view.grab().save(QString::fromLocal8Bit(png_file), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", png_file);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace stowfold::testing

int main(int argc, char** argv) {
    // Checked before the application exists, so the usage message appears even without a display.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 64;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(stowfold::kProgramTitle));
    return stowfold::testing::Render(argv[1]);
}

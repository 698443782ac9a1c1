// Shows the main window over a small sample game and runs it into each of
// its boxes in turn, drawing the screen as it stands while each box is open
// into PREFIX-NAME.png: the windows at their places on the screen, each in
// a plain frame with its caption on a strip above it (the offscreen
// platform draws no title bars). Not a test: scripts/screenshot-qt.sh runs it.

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/platform.h"
#include "tests/qt/modal_answerer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"
#include "ui/main_form.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold::testing {
namespace {

// The screen with every visible window drawn at its place, the modal box last.
QImage ScreenPicture(QScreen& screen) {
    QImage picture(screen.geometry().size(), QImage::Format_RGB32);
    picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&picture);
    QWidget* box = QApplication::activeModalWidget();
    QWidgetList windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != box) windows << window;
    }
    if (box != nullptr) windows << box;
    const int strip = painter.fontMetrics().height() + 6;
    for (QWidget* window : windows) {
        const QRect frame = window->frameGeometry().translated(-screen.geometry().topLeft());
        painter.fillRect(frame, QColor(0x40, 0x40, 0x40));
        const QRect caption(frame.left(), frame.top() - strip, frame.width(), strip);
        painter.fillRect(caption, QColor(0x40, 0x40, 0x40));
        painter.setPen(Qt::white);
        painter.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         window->windowTitle());
        painter.drawPixmap(window->geometry().topLeft() - screen.geometry().topLeft(),
                           window->grab());
    }
    return picture;
}

struct Step {
    const char* name;
    std::function<void()> prepare;
};

int Render(const QString& prefix) {
    TempDir root;
    SampleGame game(root.path());
    ScopedUserStore store;
    store.Write(StoredValues(true, game.folder().string(), "CTF-Face.unr/Botpack.u/UTMenu.u"));
    game.WriteIndex({"K1=DM-Example.unr", "K2=Sky.utx", "K3=Crashsite.umx", "K4=Foo.uax",
                     "K5=Botpack.u", "K6=DM-Morpheus-Remix-Extended-Edition-Final.unr"});
    for (const char* key : {"K1", "K2", "K3", "K4", "K5", "K6"}) game.AddCachedPackage(key);
    WriteFileBytes(game.folder() / "Textures" / "Sky.utx", "already there");
    const auto working_file = game.folder() / "Cache" / "cache.new";

    Platform platform = MakeHostPlatform();
    QtMainView view;
    TMainForm form(view, *platform.file_system, *platform.locale, *platform.settings);
    form.FormCreate();
    view.ShowCentred();
    const std::string folder_text = game.FolderText();
    const Step steps[] = {
        {"warning", [&] { view.SetFolderText(folder_text); }},
        {"information", [&] { std::filesystem::remove(game.folder() / "Textures" / "Sky.utx"); }},
        {"error", [&] { view.SetFolderText(folder_text + "/Missing/System"); }},
        {"warning-window-aside",
         [&] {
             view.SetFolderText(folder_text);
             game.WriteIndex({"K7=Sky.utx"});
             game.AddCachedPackage("K7");
             WriteFileBytes(game.folder() / "Textures" / "Sky.utx", "already there");
             view.move(view.screen()->availableGeometry().topLeft());
         }},
        // Last: an I/O error leaves the window busy.
        {"stowfold",
         [&] {
             WriteFileBytes(working_file, "in the way");
             std::filesystem::permissions(working_file, std::filesystem::perms::owner_read);
             view.ShowCentred();
         }},
    };
    int failed = 0;
    for (const Step& step : steps) {
        step.prepare();
        const QString file = prefix + "-" + step.name + ".png";
        bool saved = false;
        {
            ModalAnswerer<QMessageBox> answer([&](QMessageBox& box) {
                saved = ScreenPicture(*box.screen()).save(file, "PNG");
                box.accept();
            });
            form.BtnRunClick();
        }
        if (!saved) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace stowfold::testing

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PREFIX\n", argv[0]);
        return 64;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(stowfold::kProgramTitle));
    return stowfold::testing::Render(QString::fromLocal8Bit(argv[1]));
}

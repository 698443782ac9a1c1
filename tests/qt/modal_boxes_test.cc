/*
 * Opens the view's message boxes and its file dialog for real and checks what they show, where
 * they stand and what the view returns. The calls that open them block, so a test first puts an
 * answerer on the stack, whose timer fires inside the modal loop, inspects the window and closes
 * it. What the answer sees goes into locals captured by reference or into `seen()`, and most
 * checks run on these after the call has returned. Where a test asserts the number of boxes
 * answered, it does so before it uses those values, which would otherwise be defaults.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <functional>

#include "tests/qt/modal_answerer.h"
#include "tests/qt/qt_printers.h"
#include "tests/support/temp_dir.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold {
namespace {

using testing::MessageBoxAnswerer;
using testing::ModalAnswerer;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(QtMessageBoxes, EachKindHasItsCaptionIconAndOneOkButton) {
    QtMainView view;
    const struct {
        MessageKind kind;
        const char* caption;
        QMessageBox::Icon icon;
    } kinds[] = {
        {MessageKind::kWarning, "Warning", QMessageBox::Warning},
        {MessageKind::kInformation, "Information", QMessageBox::Information},
        {MessageKind::kError, "Error", QMessageBox::Critical},
    };
    for (const auto& kind : kinds) {
        // A new answerer for each kind, so that `seen()` holds just this round's box and `front()`
        // is that box.
        MessageBoxAnswerer answerer;
        view.ShowMessage(kind.kind, "Completed successfully");
        ASSERT_EQ(answerer.seen().size(), 1u) << kind.caption;
        const testing::SeenBox& seen = answerer.seen().front();
        EXPECT_EQ(seen.caption, kind.caption);
        EXPECT_EQ(seen.icon, kind.icon);
        EXPECT_EQ(seen.text, "Completed successfully");
        // Fatal on purpose: `front()` on an empty list, in the next check, would be undefined.
        ASSERT_EQ(seen.buttons.size(), 1);
        // A style or platform theme may put a mnemonic mark into the button's text, as in "&OK";
        // it is taken out before the comparison.
        EXPECT_EQ(QString(seen.buttons.front()).remove('&'), "OK");
        EXPECT_TRUE(seen.ok_is_default);
        EXPECT_TRUE(seen.ok_is_escape);
    }
}

// Makes the application's style one that puts a picture on every standard
// button of a dialog, as some desktops' styles do, while it lives.
class ButtonPicturesStyle final {
  public:
    // The name is kept and not the pointer, because `setStyle` takes ownership of the new style
    // and deletes the one it replaces. It has to be read before the body runs.
    ButtonPicturesStyle() : previous_(QApplication::style()->name()) {
        QApplication::setStyle(new Style(QStyleFactory::create(previous_)));
    }
    // Builds the former style anew from its name. The proxy is deleted by the replacement, along
    // with the base style it owns.
    ~ButtonPicturesStyle() { QApplication::setStyle(QStyleFactory::create(previous_)); }
    ButtonPicturesStyle(const ButtonPicturesStyle&) = delete;
    ButtonPicturesStyle& operator=(const ButtonPicturesStyle&) = delete;

  private:
    class Style final : public QProxyStyle {
      public:
        using QProxyStyle::QProxyStyle;
        // Forces the one hint that decides whether a dialog's standard buttons get icons, and
        // leaves every other hint to the base style, so that the layout stays that of the real
        // style.
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* answer) const override {
            if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
            return QProxyStyle::styleHint(hint, option, widget, answer);
        }
    };
    QString previous_;
};

// Where a box showed its parts, in the box's own coordinates, and itself on the screen.
struct BoxPlaces {
    QRect frame;
    QRect text;
    QRect ok;
    // Starts as true so that a box without an OK button fails the check for a plain button instead
    // of passing it by default.
    bool ok_has_picture = true;
    int buttons = 0;
};

// Must run while the box is open and laid out. The label is found by its content, which tells it
// from the one that holds the icon; when none matches, `text` stays an empty rectangle. `mapTo` is
// used because a child's own geometry is relative to its direct parent, which need not be the box.
BoxPlaces PlacesOf(QMessageBox& box) {
    BoxPlaces places;
    places.frame = box.frameGeometry();
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() == box.text()) {
            places.text = QRect(label->mapTo(&box, QPoint(0, 0)), label->size());
        }
    }
    places.buttons = static_cast<int>(box.buttons().size());
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        places.ok = QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size());
        places.ok_has_picture = !ok->icon().isNull();
    }
    return places;
}

// One plain OK button in the middle of the box below the text, whatever
// the style would do with a message box's buttons.
TEST(QtMessageBoxes, OkIsOnePlainButtonCentredBelowTheText) {
    // Declared first, so that it is in force before the view creates a box and is undone only
    // after the view is gone.
    ButtonPicturesStyle style;
    QtMainView view;
    const std::function<void()> shows[] = {
        [&] {
            view.ShowMessage(MessageKind::kWarning,
                             "Done. Some Errors encountered. See Log for Errors");
        },
        [&] { view.ShowMessage(MessageKind::kInformation, "Completed successfully"); },
        [&] {
            view.ShowMessage(MessageKind::kError, "Job could not be started. See Log for Errors.");
        },
        [&] { view.ShowErrorBox("File access denied."); },
    };
    for (const auto& show : shows) {
        BoxPlaces places;
        int box_width = 0;
        ModalAnswerer<QMessageBox> answer([&](QMessageBox& box) {
            places = PlacesOf(box);
            box_width = box.width();
            box.accept();
        });
        show();
        ASSERT_EQ(answer.answered(), 1);
        SCOPED_TRACE(places.text.width());
        EXPECT_EQ(places.buttons, 1);
        EXPECT_FALSE(places.ok_has_picture);
        // An empty rectangle means that no label carried the text, and the position check below
        // would then prove nothing.
        ASSERT_FALSE(places.text.isEmpty());
        // Compares doubled centres to stay in whole numbers: the button's is 2 * left + width, the
        // box's is its width. With a box 301 wide and a button 80 wide at 110, 220 + 80 - 301 = -1
        // passes; at 112 the result is 3 and fails. The tolerance of 1 covers widths that do not
        // halve evenly.
        EXPECT_LE(std::abs(2 * places.ok.left() + places.ok.width() - box_width), 1)
            << "OK at " << places.ok.left() << " wide " << places.ok.width() << " in a box "
            << box_width << " wide";
        // `bottom()` is the last row inside the rectangle, so a greater top means that the two
        // share no row.
        EXPECT_GT(places.ok.top(), places.text.bottom());
    }
}

// The box is centred on the screen, also when its window stands elsewhere.
TEST(QtMessageBoxes, BoxIsCentredOnTheScreenNotOnItsWindow) {
    QtMainView view;
    view.ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect screen = view.screen()->availableGeometry();
    // Two opposite corners of the usable area; the second is moved back by the window's size to
    // keep the window on the screen. A box centred on its window would follow it from one corner
    // to the other.
    for (const QPoint& corner :
         {screen.topLeft(), screen.bottomRight() - QPoint(view.width(), view.height())}) {
        view.move(corner);
        QRect frame;
        ModalAnswerer<QMessageBox> answer([&](QMessageBox& box) {
            frame = box.frameGeometry();
            box.accept();
        });
        view.ShowMessage(MessageKind::kInformation, "Completed successfully");
        ASSERT_EQ(answer.answered(), 1);
        // The length is the sum of the horizontal and vertical distances, so one pixel off in both
        // directions gives 2 and still passes.
        EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 2)
            << "box centre " << frame.center().x() << "," << frame.center().y() << ", screen's "
            << screen.center().x() << "," << screen.center().y();
    }
}

// `ShowErrorBox` shares the critical icon with `MessageKind::kError`, but its caption is the
// program's title where the other says "Error".
TEST(QtMessageBoxes, TopLevelErrorBoxIsCaptionedWithTheProgramsTitle) {
    QtMainView view;
    MessageBoxAnswerer answerer;
    view.ShowErrorBox("File access denied.");
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen().front().caption, "Stowfold");
    EXPECT_EQ(answerer.seen().front().icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.seen().front().text, "File access denied.");
}

TEST(QtMessageBoxes, TextIsPlainAndEscapeClosesTheBox) {
    QtMainView view;
    QString shown;
    ModalAnswerer<QMessageBox> answerer([&](QMessageBox& box) {
        // `text()` returns the source string in either format, so the format is checked as well:
        // under Qt's default, the tags would make this text count as rich text.
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        shown = box.text();
        // Sends the key to the box instead of clicking OK. Should Escape not close it,
        // `ModalAnswerer` reports a failure and closes it itself.
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    view.ShowMessage(MessageKind::kWarning, "<b>Textures: Sky.utx</b> - error (file exists)");
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(shown, "<b>Textures: Sky.utx</b> - error (file exists)");
}

// The names the dialog lists in its current folder, once it has read it.
QStringList ListedNames(QFileDialog& dialog) {
    // The tree view belongs to Qt's own dialog; where it is not found, the result is an empty
    // list.
    auto* view = dialog.findChild<QTreeView*>("treeView");
    QStringList names;
    if (view == nullptr) return names;
    QElapsedTimer timer;
    timer.start();
    // The file system model reads a folder in the background, so events are handled until a usable
    // name turns up. When none does, the loop ends after five seconds with an empty list.
    while (timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        names.clear();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            // The model can keep files that the name filter rejects and merely disable them, so
            // disabled rows are left out.
            if (model->flags(index) & Qt::ItemIsEnabled) names << index.data().toString();
        }
        if (!names.isEmpty()) break;
    }
    names.sort();
    return names;
}

// Types the file name as a person would and clicks "Open".
void OpenFile(QFileDialog& dialog, const QString& file) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    // A failed assertion returns from this function alone; the calling answer goes on with the
    // dialog still open.
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    name->setText(file);
    buttons->button(QDialogButtonBox::Open)->click();
}

TEST(QtExecutableDialog, ListsTheExecutableInAnyCaseAndGivesTheChosenPath) {
    TempDir game;
    // The name on disk is in capitals while the filter is written in mixed case, so the match has
    // to ignore case. `Botpack.u` is there to be filtered out.
    WriteFileBytes(game.path() / "SYSTEM" / "UNREALTOURNAMENT.EXE", "MZ");
    WriteFileBytes(game.path() / "SYSTEM" / "Botpack.u", "x");
    const QString folder = QString::fromStdString((game.path() / "SYSTEM").string());
    const QString executable = folder + "/UNREALTOURNAMENT.EXE";

    QtMainView view;
    QStringList listed;
    ModalAnswerer<QFileDialog> answerer([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "UT System Folder");
        EXPECT_EQ(dialog.nameFilters(), QStringList{"UT executable (UnrealTournament.exe)"});
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_TRUE(dialog.isSizeGripEnabled());
        EXPECT_NE(dialog.minimumSize(), dialog.maximumSize());
        // The bare file name passed to `ChooseExecutable` names no folder, so the answer goes to
        // the test's folder itself before it reads the list.
        dialog.setDirectory(folder);
        listed = ListedNames(dialog);
        OpenFile(dialog, executable);
    });
    EXPECT_EQ(view.ChooseExecutable("UnrealTournament.exe"), executable.toStdString());
    EXPECT_EQ(listed, QStringList{"UNREALTOURNAMENT.EXE"});
}

TEST(QtExecutableDialog, OpensOnTheProposedFileAndCancelGivesNothing) {
    TempDir game;
    WriteFileBytes(game.path() / "System" / "UnrealTournament.exe", "MZ");
    const QString folder = QString::fromStdString((game.path() / "System").string());
    const QString executable = folder + "/UnrealTournament.exe";

    QtMainView view;
    QString opened_folder;
    QStringList selected;
    ModalAnswerer<QFileDialog> answerer([&](QFileDialog& dialog) {
        // Both values are read before `reject()`, while the dialog still stands as it opened.
        opened_folder = dialog.directory().absolutePath();
        selected = dialog.selectedFiles();
        dialog.reject();
    });
    EXPECT_EQ(view.ChooseExecutable(executable.toStdString()), std::nullopt);
    EXPECT_EQ(opened_folder, folder);
    EXPECT_EQ(selected, QStringList{executable});
}

TEST(QtExecutableDialog, RefusesAFileThatDoesNotExist) {
    TempDir game;
    const QString missing = QString::fromStdString((game.path() / "UnrealTournament.exe").string());
    QtMainView view;
    bool still_open = false;
    ModalAnswerer<QFileDialog> answerer([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(game.path().string()));
        {
            // A warning would run its own event loop inside the click, so it needs a second
            // answerer: the outer one looks for a `QFileDialog` and is still busy with this one.
            MessageBoxAnswerer warnings;  // should Qt tell the user in a box of its own
            OpenFile(dialog, missing);
        }
        // Noted before `reject()`, which hides the dialog in any case.
        still_open = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_EQ(view.ChooseExecutable("UnrealTournament.exe"), std::nullopt);
    EXPECT_TRUE(still_open);
}

}  // namespace
}  // namespace stowfold

/*
 * Drives the real main window through clicks, key presses and typed text, then checks what a user
 * would see and what is left on disk and in the settings store. Tests prepare the game folder, and
 * where needed the stored settings, before Start, because Start loads the settings, shows the
 * window and only then points the folder text at the sample game. Boxes and dialogs are modal, so
 * an answerer has to be alive before the click that opens one. Its callback is the place to look
 * at the window behind the box, and the checks after the click see the window once the box is
 * gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/platform.h"
#include "tests/qt/log_pane_checks.h"
#include "tests/qt/main_window_fixture.h"
#include "tests/qt/modal_answerer.h"
#include "tests/qt/qt_printers.h"
#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/temp_dir.h"
#include "ui/main_form.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold::testing {
namespace {

TEST_F(QtMainWindow, RunMovesThePackagesAndIsBusyWhileItsBoxIsOpen) {
    game_.WriteIndex({"K1=DM-Example.unr", "K2=Sky.utx", "K3=Botpack.u"});
    for (const char* key : {"K1", "K2", "K3"}) game_.AddCachedPackage(key);
    // The name differs from the index entry Sky.utx only in case and still counts as taken, so K2
    // fails with "file exists".
    WriteFileBytes(game_.folder() / "Textures" / "SKY.UTX", "already there");
    Start();

    QString caption_during;
    QStringList disabled_during;
    QString log_during;
    const std::vector<SeenBox> boxes = Run([&] {
        caption_during = view_.windowTitle();
        disabled_during = DisabledControls();
        disabled_during.sort();
        log_during = Log();
    });

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].text, "Done. Some Errors encountered. See Log for Errors");
    EXPECT_EQ(caption_during, "Stowfold - running");
    EXPECT_EQ(disabled_during, BusyControls());
    EXPECT_EQ(log_during,
              "------------------\nProcessing files.....\nMap: DM-Example.unr - copied\n"
              "Textures: Sky.utx - error (file exists)\nSystem: Botpack.u - copied\nDone\n");

    EXPECT_EQ(view_.windowTitle(), "Stowfold");
    EXPECT_EQ(DisabledControls(), QStringList{});
    // The closing separator and the blank line are added only after the box is answered, which is
    // why the log read behind the box ends at "Done".
    EXPECT_EQ(Log(), log_during + "------------------\n \n");
    EXPECT_TRUE(game_.Holds("Maps/DM-Example.unr"));
    EXPECT_TRUE(game_.Holds("System/Botpack.u"));
    // A package that could not be moved stays in the cache, and the rewritten index keeps its
    // entry alone, so a later run can try it again.
    EXPECT_TRUE(game_.Holds("Cache/K2.uxx"));
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK2=Sky.utx\r\n");
}

TEST_F(QtMainWindow, NextRunClearsTheLogFirst) {
    game_.WriteIndex({"K1=DM-Example.unr"});
    game_.AddCachedPackage("K1");
    Start();
    ASSERT_EQ(Run().size(), 1u);
    ASSERT_TRUE(Log().contains("Map: DM-Example.unr - copied"));

    QString log_during;
    // The first run moved K1 and took it out of the index, so this run has nothing to move. Its
    // log holds no line for a map, and the earlier "copied" line must be gone too.
    const std::vector<SeenBox> boxes = Run([&] { log_during = Log(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_EQ(boxes[0].text, "Completed successfully");
    EXPECT_EQ(log_during, "------------------\nProcessing files.....\nDone\n");
}

TEST_F(QtMainWindow, LongRunsLinesAreInThePaneWhileItsBoxIsOpen) {
    const QString moved = AddMaps(1000);
    Start();
    auto* memo = Widget<QPlainTextEdit>("Memo");
    // newest_in_view starts out as a failure, so the test cannot pass if the box never opens and
    // the callback never runs.
    QString shown;
    ::testing::AssertionResult newest_in_view = ::testing::AssertionFailure();
    const std::vector<SeenBox> boxes = Run([&] {
        shown = memo->toPlainText();
        newest_in_view = ShowsTheNewestLine(*memo);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Completed successfully");
    EXPECT_EQ(shown, "------------------\nProcessing files.....\n" + moved + "Done\n");
    EXPECT_TRUE(newest_in_view);
}

// What the user sees once the click is handled and the event loop turns.
TEST_F(QtMainWindow, LongRunShowsEveryLineInOrderWithTheNewestInView) {
    const QString moved = AddMaps(1000);
    Start();
    ASSERT_EQ(Run().size(), 1u);
    // Lets scrolling or layout work that was put off to the event loop finish before the pane is
    // checked.
    QApplication::processEvents();
    auto* memo = Widget<QPlainTextEdit>("Memo");
    EXPECT_EQ(memo->toPlainText(), "------------------\nProcessing files.....\n" + moved +
                                       "Done\n------------------\n \n");
    EXPECT_TRUE(ShowsTheNewestLine(*memo));
}

TEST_F(QtMainWindow, RunNotStartedShowsTheErrorBoxAndLeavesTheWindowIdle) {
    // With no Maps folder and no index written, the run is refused for two reasons, and both
    // appear in the log.
    std::filesystem::remove_all(game_.folder() / "Maps");
    Start();
    const std::vector<SeenBox> boxes = Run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, "Job could not be started. See Log for Errors.");
    // Joining an empty path adds a trailing separator, so a folder /tmp/game gives "/tmp/game/"
    // and the log line ends in "/tmp/game/Maps)".
    const QString g = QString::fromStdString((game_.folder() / "").string());
    EXPECT_EQ(Log(), "------------------\nUT maps directory not found.(" + g +
                         "Maps)\nCache file not found\nJob altered.\n------------------\n \n");
    // A refused run puts the window back to idle, unlike an I/O error in the middle of a run,
    // which leaves it busy.
    EXPECT_EQ(view_.windowTitle(), "Stowfold");
    EXPECT_EQ(DisabledControls(), QStringList{});
}

// An I/O error ends the run in the top-level error box and the window stays
// busy, while the exception list can still be edited.
TEST_F(QtMainWindow, IoErrorLeavesTheWindowBusyAndTheListEditable) {
    game_.WriteIndex({"K1=DM-Example.unr"});
    game_.AddCachedPackage("K1");
    const auto working_file = game_.folder() / "Cache" / "cache.new";
    WriteFileBytes(working_file, "in the way");
    // Without write permission the run cannot replace its working file, which brings up "File
    // access denied."
    std::filesystem::permissions(
        working_file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Start();

    const std::vector<SeenBox> boxes = Run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Stowfold");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, "File access denied.");
    EXPECT_EQ(view_.windowTitle(), "Stowfold - running");
    QStringList disabled = DisabledControls();
    disabled.sort();
    EXPECT_EQ(disabled, BusyControls());
    EXPECT_EQ(Log(), "------------------\n");
    // The error came before any package was moved, so K1 is still in the cache.
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));

    // The add and remove buttons and the combo box are not among the busy controls, so the list
    // can be edited even now.
    TypeException("DM-Example.unr");
    Click("BtnAddException");
    EXPECT_EQ(Entries(), QStringList{"DM-Example.unr"});
    Click("BtnRemove");
    EXPECT_EQ(Entries(), QStringList{});
}

TEST_F(QtMainWindow, AddAndRemoveThroughTheComboBox) {
    Start();
    // APPLE.UTX repeats Apple.utx in another case: five names are typed but four entries result,
    // and the first spelling is kept. The edit field still shows what was typed, and the list is
    // sorted without regard to case.
    for (const char* name : {"mango.unr", "Apple.utx", "zebra.u", "APPLE.UTX", "banana.uax"}) {
        TypeException(name);
        Click("BtnAddException");
        EXPECT_EQ(Widget<QComboBox>("ComboBoxExceptions")->currentText(), name);
    }
    EXPECT_EQ(Entries(), (QStringList{"Apple.utx", "banana.uax", "mango.unr", "zebra.u"}));

    // Remove ignores case as well, so MANGO.UNR takes out mango.unr. The typed text stays in the
    // field, which is what lets the next click add it back.
    TypeException("MANGO.UNR");
    Click("BtnRemove");
    EXPECT_EQ(Entries(), (QStringList{"Apple.utx", "banana.uax", "zebra.u"}));
    EXPECT_EQ(Widget<QComboBox>("ComboBoxExceptions")->currentText(), "MANGO.UNR");
    Click("BtnAddException");  // puts it back, in the case of the edit text
    EXPECT_EQ(Entries(), (QStringList{"Apple.utx", "banana.uax", "MANGO.UNR", "zebra.u"}));
    EXPECT_TRUE(form_->flags().exceptions_changed);
}

TEST_F(QtMainWindow, EnterPressesTheFocusedButton) {
    game_.WriteIndex({});
    Start();
    // Both answerers live through the whole loop, since Run opens a box and Browse a file dialog
    // in each round. Their counts add up, so they are compared with presses: 1 after Return, 2
    // after Enter.
    MessageBoxAnswerer boxes;
    ModalAnswerer<QFileDialog> dialogs([](QFileDialog& dialog) { dialog.reject(); });
    TypeException("Botpack.u");
    int presses = 0;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        ++presses;
        Widget("BtnAddException")->setFocus();
        PressKey(key);
        EXPECT_EQ(Entries(), QStringList{"Botpack.u"});
        // Remove empties the list but leaves "Botpack.u" in the edit field, so the second round
        // starts from the same state as the first.
        Widget("BtnRemove")->setFocus();
        PressKey(key);
        EXPECT_EQ(Entries(), QStringList{});
        Widget("BtnBrowse")->setFocus();
        PressKey(key);
        EXPECT_EQ(dialogs.answered(), presses);
        Widget("BtnRun")->setFocus();
        PressKey(key);
        ASSERT_EQ(boxes.seen().size(), static_cast<std::size_t>(presses));
        EXPECT_EQ(boxes.seen().back().text, "Completed successfully");
    }
}

// Disabling Run must not send the focus on to the exception combo box, and
// once the run is over Run has it again, so Space starts the next run.
TEST_F(QtMainWindow, FocusReturnsToRunAfterItsRun) {
    game_.WriteIndex({});
    Start();
    // Puts text in the combo box so that focus landing there could show itself as a selection,
    // which is checked after the run.
    TypeException("Botpack.u");
    Widget("BtnRun")->setFocus();
    // A starting value that is no control's name tells a box that never opened from the empty name
    // expected while it is open.
    QString focused_during_box = "(not shown)";
    {
        // The inner scope ends this answerer before the next one is made, so two of them never
        // compete for the same box.
        MessageBoxAnswerer answer([&] { focused_during_box = FocusedControl(); });
        PressKey(Qt::Key_Return);
        ASSERT_EQ(answer.seen().size(), 1u);
    }
    EXPECT_EQ(focused_during_box, QString()) << "the window itself";
    EXPECT_EQ(FocusedControl(), QStringLiteral("BtnRun"));
    EXPECT_EQ(Widget<QComboBox>("ComboBoxExceptions")->lineEdit()->selectedText(), QString());

    MessageBoxAnswerer answer;
    PressKey(Qt::Key_Space);
    EXPECT_EQ(answer.seen().size(), 1u) << "Space on the focused Run starts the next run";
    EXPECT_EQ(FocusedControl(), QStringLiteral("BtnRun"));
}

// A run's box sits in the middle of the screen wherever the window stands;
// the window moved aside, the log pane stays in view beside the box.
TEST_F(QtMainWindow, RunsBoxSitsMidScreenWithTheLogPaneBesideIt) {
    game_.WriteIndex({"K1=DM-Example.unr"});
    game_.AddCachedPackage("K1");
    Start();
    const QRect screen = view_.screen()->availableGeometry();
    // The window opens centred, where a box centred on it and one centred on the screen would look
    // the same. Moving it to the corner tells them apart.
    view_.move(screen.topLeft());
    auto* memo = Widget<QPlainTextEdit>("Memo");
    QRect box_frame;
    QRect log_pane;
    QString log_shown;
    // The callback needs the box itself to measure it, and has to accept it as well, or the click
    // on Run would not return.
    ModalAnswerer<QMessageBox> answer([&](QMessageBox& box) {
        box_frame = box.frameGeometry();
        // Mapped to screen coordinates, because the box's frame is given in those too.
        log_pane = QRect(memo->mapToGlobal(QPoint(0, 0)), memo->size());
        log_shown = memo->toPlainText();
        box.accept();
    });
    Click("BtnRun");
    ASSERT_EQ(answer.answered(), 1);
    // The distance is the sum of both axes, so a centre one pixel off each way (1 + 1 = 2) still
    // passes, which leaves room for rounding.
    EXPECT_LE((box_frame.center() - screen.center()).manhattanLength(), 2)
        << "box centre " << box_frame.center().x() << "," << box_frame.center().y();
    EXPECT_FALSE(box_frame.intersects(log_pane));
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(log_shown,
              "------------------\nProcessing files.....\nMap: DM-Example.unr - copied\nDone\n");
}

TEST_F(QtMainWindow, StartShowsTheStoredChoices) {
    // The exceptions are stored as one text split by slashes: "b.u/a.unr" comes back as two
    // entries, shown in sorted order.
    std::vector<StoredValue> values = StoredValues(true, game_.folder().string(), "b.u/a.unr");
    for (StoredValue& value : values) {
        if (value.name == "CopyMusic") value = DwordValue("CopyMusic", 0);
    }
    store_.Write(values);
    Start();
    // Start overwrites the folder field once the form has loaded, so the loaded text is checked
    // through the copy taken before that.
    EXPECT_EQ(shown_folder_text_, QString::fromStdString(game_.FolderText()));
    EXPECT_EQ(Entries(), (QStringList{"a.unr", "b.u"}));
    EXPECT_FALSE(view_.IsChecked(Control::kChkBoxMusic));
    EXPECT_TRUE(view_.IsChecked(Control::kChkBoxMaps));
}

// A store that cannot be read: the error box comes before the window, which
// then opens with the values its controls were made with.
TEST_F(QtMainWindow, UnreadableStoreIsReportedAndTheWindowOpensAllTheSame) {
    WriteFileBytes(store_.StoreFile(), "not a registry file\r\n");
    // Starts as true so that the check below fails if the box never appears.
    bool window_shown_during_box = true;
    MessageBoxAnswerer answerer([&] { window_shown_during_box = view_.isVisible(); });
    // The box opens inside this call, while the form loads its settings and before the window is
    // shown, so the answerer has to be in place already.
    Start();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].caption, "Stowfold");
    EXPECT_EQ(answerer.seen()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.seen()[0].text.contains("user.reg"))
        << answerer.seen()[0].text.toStdString();
    EXPECT_FALSE(window_shown_during_box);
    EXPECT_TRUE(view_.isVisible());
    EXPECT_EQ(shown_folder_text_, "c:\\UnrealTournament");
    EXPECT_TRUE(view_.IsChecked(Control::kChkBoxTextures));
    EXPECT_EQ(Entries(), QStringList{});
}

TEST_F(QtMainWindow, BrowseFillsTheFolderTextFromTheChosenExecutable) {
    const auto system = root_.path() / "GAMES" / "UT" / "SYSTEM";
    WriteFileBytes(system / "UnrealTournament.exe", "MZ");
    const QString executable = QString::fromStdString((system / "UnrealTournament.exe").string());
    Start();

    QString proposed;
    QString opened_in;
    ModalAnswerer<QFileDialog> choose([&](QFileDialog& dialog) {
        // Reads what the dialog proposes before the next lines type a path over it. value(0) gives
        // an empty string when nothing is selected.
        proposed = dialog.selectedFiles().value(0);
        opened_in = dialog.directory().absolutePath();
        // These are the object names inside Qt's own file dialog, so this works only while Browse
        // shows that dialog and not the system's.
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(executable);
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    });
    Click("BtnBrowse");
    ASSERT_EQ(choose.answered(), 1);
    EXPECT_EQ(opened_in, QString::fromStdString(game_.FolderText())) << "the folder text's folder";
    EXPECT_TRUE(proposed.endsWith("/UnrealTournament.exe"));
    // The field receives the folder that holds the executable, not the path of the executable.
    EXPECT_EQ(Widget<QLineEdit>("UTFolder")->text(), QString::fromStdString(system.string()));

    Click("BtnBrowse");  // opens on the file chosen before
    ASSERT_EQ(choose.answered(), 2);
    // The callback overwrote both strings on the second opening. The dialog now proposes the full
    // path chosen the first time and starts in its folder.
    EXPECT_EQ(proposed, executable);
    EXPECT_EQ(opened_in, QString::fromStdString(system.string()));
}

TEST_F(QtMainWindow, BrowseOpensInTheFolderThatTheTextNamesWhenItExists) {
    const auto typed = root_.path() / "Games" / "UT" / "System";
    std::filesystem::create_directories(typed);
    Start();
    QString opened_in;
    ModalAnswerer<QFileDialog> cancel([&](QFileDialog& dialog) {
        opened_in = dialog.directory().absolutePath();
        dialog.reject();
    });
    // Has to come after Start, which sets the field to the sample game's folder.
    Widget<QLineEdit>("UTFolder")->setText(QString::fromStdString(typed.string()));
    Click("BtnBrowse");
    ASSERT_EQ(cancel.answered(), 1);
    EXPECT_EQ(opened_in, QString::fromStdString(typed.string()));
}

TEST_F(QtMainWindow, CancelledBrowseLeavesTheFolderText) {
    Start();
    const QString before = Widget<QLineEdit>("UTFolder")->text();
    ModalAnswerer<QFileDialog> cancel([](QFileDialog& dialog) { dialog.reject(); });
    Click("BtnBrowse");
    ASSERT_EQ(cancel.answered(), 1);
    EXPECT_EQ(Widget<QLineEdit>("UTFolder")->text(), before);
}

}  // namespace
}  // namespace stowfold::testing

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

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
        MessageBoxAnswerer answerer;
        view.ShowMessage(kind.kind, "Completed successfully");
        ASSERT_EQ(answerer.seen().size(), 1u) << kind.caption;
        const testing::SeenBox& seen = answerer.seen().front();
        EXPECT_EQ(seen.caption, kind.caption);
        EXPECT_EQ(seen.icon, kind.icon);
        EXPECT_EQ(seen.text, "Completed successfully");
        ASSERT_EQ(seen.buttons.size(), 1);
        EXPECT_EQ(QString(seen.buttons.front()).remove('&'), "OK");
        EXPECT_TRUE(seen.ok_is_default);
        EXPECT_TRUE(seen.ok_is_escape);
    }
}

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
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        shown = box.text();
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    view.ShowMessage(MessageKind::kWarning, "<b>Textures: Sky.utx</b> - error (file exists)");
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(shown, "<b>Textures: Sky.utx</b> - error (file exists)");
}

// The names the dialog lists in its current folder, once it has read it.
QStringList ListedNames(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>("treeView");
    QStringList names;
    if (view == nullptr) return names;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        names.clear();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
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
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    name->setText(file);
    buttons->button(QDialogButtonBox::Open)->click();
}

TEST(QtExecutableDialog, ListsTheExecutableInAnyCaseAndGivesTheChosenPath) {
    TempDir game;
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
            MessageBoxAnswerer warnings;  // should Qt tell the user in a box of its own
            OpenFile(dialog, missing);
        }
        still_open = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_EQ(view.ChooseExecutable("UnrealTournament.exe"), std::nullopt);
    EXPECT_TRUE(still_open);
}

}  // namespace
}  // namespace stowfold

/*
 * Checks when appended log lines reach the pane: in order at the next turn of the event loop, not
 * at all once the log is cleared, and before a modal window appears. The fixture shows a new view
 * for each test and reads the pane's widget directly, so that a check sees what is displayed at
 * that moment.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <string>

#include "tests/qt/log_pane_checks.h"
#include "tests/qt/modal_answerer.h"
#include "tests/qt/qt_printers.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold::testing {
namespace {

// Enough lines to scroll the pane far, one of them with a byte of the
// game's code page.
struct LoggedLines {
    std::vector<std::string> bytes;
    QString shown;  // as the pane shows them
};

// Builds the input and the expected text together. The last line carries the raw byte C4 in
// `bytes` and "Ä" in `shown`, so the conversion is checked along with the order.
LoggedLines ManyLines() {
    LoggedLines lines;
    for (int i = 0; i < 300; ++i) {
        lines.bytes.push_back("Map: DM-" + std::to_string(i) + ".unr - copied");
        lines.shown += QString::fromStdString(lines.bytes.back()) + "\n";
    }
    lines.bytes.push_back("Map: \xC4rger.unr - copied");
    lines.shown += QString::fromUtf8("Map: Ärger.unr - copied\n");
    return lines;
}

// While it lives, calls `look` whenever a dialog is shown: before the
// dialog's own event loop has turned even once.
class OnDialogShown : public QObject {
  public:
    explicit OnDialogShown(std::function<void()> look) : look_(std::move(look)) {
        // A filter on the application object sees an event before its receiver does.
        QApplication::instance()->installEventFilter(this);
    }
    ~OnDialogShown() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched)) look_();
        // Lets the event through; true would keep the dialog from getting its own show event.
        return false;
    }

  private:
    std::function<void()> look_;
};

class QtMainViewLogPane : public ::testing::Test {
  protected:
    void SetUp() override {
        view_.ShowCentred();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    void Log(const LoggedLines& lines) {
        for (const std::string& line : lines.bytes) view_.AppendLogLine(line);
    }

    QtMainView view_;
    // Declared after `view_`, which its initialiser searches. The view owns the widget.
    QPlainTextEdit* memo_ = view_.findChild<QPlainTextEdit*>("Memo");
};

TEST_F(QtMainViewLogPane, NextTurnOfTheEventLoopShowsEveryLineInOrder) {
    view_.AppendLogLine("------------------");
    ASSERT_EQ(view_.LogText(), "------------------\n");
    const LoggedLines lines = ManyLines();
    Log(lines);
    QApplication::processEvents();
    EXPECT_EQ(memo_->toPlainText(), "------------------\n" + lines.shown);
    EXPECT_TRUE(ShowsTheNewestLine(*memo_));
    // The document's character count includes the final paragraph separator, so the last cursor
    // position is one less.
    EXPECT_EQ(memo_->textCursor().position(), memo_->document()->characterCount() - 1);
}

TEST_F(QtMainViewLogPane, ClearingDropsTheLinesNotYetShown) {
    view_.AppendLogLine("old, shown");
    ASSERT_EQ(view_.LogText(), "old, shown\n");
    // Appended after the last read of the log, so it is still waiting when `ClearLog` comes.
    view_.AppendLogLine("old, waiting");
    view_.ClearLog();
    view_.AppendLogLine("new");
    QApplication::processEvents();
    EXPECT_EQ(memo_->toPlainText(), "new\n");
}

// The window repaints behind every modal window, so each opens on the whole
// log, already in the pane when the modal window appears.
TEST_F(QtMainViewLogPane, EveryModalWindowOpensOnTheWholeLog) {
    const struct {
        const char* name;
        std::function<void(QtMainView&)> open;
    } kModals[] = {
        {"message box", [](QtMainView& view) { view.ShowMessage(MessageKind::kWarning, "Done"); }},
        {"error box", [](QtMainView& view) { view.ShowErrorBox("File access denied."); }},
        {"file dialog", [](QtMainView& view) { view.ChooseExecutable("UnrealTournament.exe"); }},
    };
    const LoggedLines lines = ManyLines();
    for (const auto& modal : kModals) {
        SCOPED_TRACE(modal.name);
        view_.ClearLog();
        Log(lines);
        QString shown;
        ::testing::AssertionResult newest_in_view = ::testing::AssertionFailure();
        // The pane is copied during the show event because the next turn of the loop would fill it
        // anyway and hide a late update. `newest_in_view` starts as a failure, so it cannot pass
        // unless a dialog was seen.
        OnDialogShown look([&] {
            shown = memo_->toPlainText();
            newest_in_view = ShowsTheNewestLine(*memo_);
        });
        // `QMessageBox` and `QFileDialog` both derive from `QDialog`, so one answerer serves all
        // three cases.
        ModalAnswerer<QDialog> answer([](QDialog& dialog) { dialog.reject(); });
        modal.open(view_);
        ASSERT_EQ(answer.answered(), 1);
        EXPECT_EQ(shown, lines.shown);
        EXPECT_TRUE(newest_in_view);
    }
}

}  // namespace
}  // namespace stowfold::testing

// The log pane's context menu: opened by the keys and the right button, its
// edit commands, and the window's extras (preview, undo, the package check).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>

#include "tests/qt/main_window_fixture.h"
#include "tests/qt/qt_printers.h"
#include "tests/support/stored_value.h"
#include "tests/support/tree_snapshot.h"

namespace stowfold::testing {
namespace {

// What the menu showed: each item as "&Caption", with " [off]" for a
// disabled one, " [x]" or " [ ]" for its check mark, and "--" for a separator.
using SeenMenu = QStringList;

// While it lives, answers each context menu that opens: records it, then
// presses `key` on it (an accelerator, or Escape).
class MenuAnswerer {
  public:
    // Polls every 5 ms, so a menu is found and answered by whichever event loop is running, even
    // one nested inside the call that opened it. The connection belongs to timer_, which is a
    // member, so no tick can reach a destroyed answerer.
    explicit MenuAnswerer(Qt::Key key) : key_(key) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    // The timer's lambda holds `this`, so an answerer has to stay at the address where it was
    // built.
    MenuAnswerer(const MenuAnswerer&) = delete;
    MenuAnswerer& operator=(const MenuAnswerer&) = delete;

    const std::vector<SeenMenu>& seen() const { return seen_; }

  private:
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // busy_ turns away a Poll entered while an earlier one is still inside keyClick, so one
        // menu is not recorded twice.
        if (menu == nullptr || !menu->isVisible() || busy_) return;
        busy_ = true;
        SeenMenu items;
        // The items are read before the key is pressed, because the key is expected to close the
        // menu. The marks are added in a fixed order: a disabled, unchecked item reads "Check
        // package &versions [off] [ ]".
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                items << "--";
                continue;
            }
            QString item = action->text();
            if (!action->isEnabled()) item += " [off]";
            if (action->isCheckable()) item += action->isChecked() ? " [x]" : " [ ]";
            items << item;
        }
        seen_.push_back(items);
        QTest::keyClick(menu, key_);
        // A key that matches no enabled item can leave the menu up. That fails the test, and
        // closing the menu here lets the caller go on instead of waiting for an answer.
        if (menu->isVisible()) {
            ADD_FAILURE() << "the key left the menu open";
            menu->close();
        }
        busy_ = false;
    }

    Qt::Key key_;
    QTimer timer_;
    std::vector<SeenMenu> seen_;
    bool busy_ = false;
};

class QtLogMenu : public QtMainWindow {
  protected:
    QPlainTextEdit* Memo() { return Widget<QPlainTextEdit>("Memo"); }

    // Shift+F10 on the log pane, answered with `key`; gives the menus seen.
    std::vector<SeenMenu> Choose(Qt::Key key) {
        // The key goes to the window, which passes it to the control with the focus, so the log
        // pane must have the focus first. The answerer must also exist before the key, as its
        // record is read as soon as keyClick returns.
        Memo()->setFocus(Qt::TabFocusReason);
        MenuAnswerer answerer(key);
        QTest::keyClick(view_.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        return answerer.seen();
    }

    // A chosen extra and its outcome box; `while_open` looks at the window
    // behind the box.
    std::vector<SeenBox> ChooseAndAnswer(Qt::Key key, std::function<void()> while_open = {}) {
        // Two answerers are alive at once: this one for the box, and the one in Choose for the
        // menu. This one comes first because the chosen command may show its box before Choose
        // returns.
        MessageBoxAnswerer boxes(std::move(while_open));
        EXPECT_EQ(Choose(key).size(), 1u);
        return boxes.seen();
    }

    // A map that moves and a texture whose name is taken.
    void MakeGame() {
        // K1 can move to Maps, while K2 meets a Textures/Sky.utx that is already there, so a
        // single run yields both a "copied" and an "error (file exists)" line.
        game_.WriteIndex({"K1=DM-Example.unr", "K2=Sky.utx"});
        game_.AddCachedPackage("K1");
        game_.AddCachedPackage("K2");
        WriteFileBytes(game_.At("Textures/Sky.utx"), "installed");
    }
};

// The menu with nothing selected and no run in progress: Copy is off for want of a selection, and
// the package check is unticked.
const SeenMenu kIdleMenu = {"&Copy [off]",
                            "Select &All",
                            "--",
                            "&Preview run",
                            "&Undo last run",
                            "--",
                            "Check package &versions [ ]"};

TEST_F(QtLogMenu, EachMenuKeyOpensTheMenuOnceOnTheLogPane) {
    Start();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
                {"menu key", Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        Memo()->setFocus(Qt::TabFocusReason);
        // A new answerer for each key starts the count at zero again, so the check for one menu
        // applies to this key alone.
        MenuAnswerer answerer(Qt::Key_Escape);
        QTest::keyClick(view_.windowHandle(), key.key, key.modifiers);
        // Gives a second menu still waiting in the event queue the chance to open and be counted.
        // Without this turn of the loop a duplicate could go unseen.
        QApplication::processEvents();
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0], kIdleMenu);
        EXPECT_EQ(FocusedControl(), "Memo");
    }
}

TEST_F(QtLogMenu, RightButtonMenuSelectsAllAndCopiesTheLog) {
    // Even with an empty index the run writes its frame lines to the log, which gives Select All
    // something to select.
    game_.WriteIndex({});
    Start();
    ASSERT_EQ(Run().size(), 1u);
    // Through the window, as the system hands on a click.
    QWidget* viewport = Memo()->viewport();
    // The click is sent to the window, so the pane's centre has to be given in the window's
    // coordinates.
    const QPoint in_pane = viewport->mapTo(&view_, viewport->rect().center());
    const auto right_click = [&](Qt::Key key) {
        MenuAnswerer answerer(key);
        QTest::mouseClick(view_.windowHandle(), Qt::RightButton, {}, in_pane);
        return answerer.seen();
    };
    ASSERT_EQ(right_click(Qt::Key_A).size(), 1u);
    // The first menu selected everything, so Copy now appears without its " [off]" mark, and
    // pressing C puts the whole log on the clipboard.
    const std::vector<SeenMenu> with_selection = right_click(Qt::Key_C);
    ASSERT_EQ(with_selection.size(), 1u);
    EXPECT_EQ(with_selection[0].at(0), "&Copy");
    EXPECT_EQ(QApplication::clipboard()->text(), Log());
}

TEST_F(QtLogMenu, PreviewLeavesTheTreeAndTheStoreAndShowsTheDryRun) {
    MakeGame();
    Start();
    // With this box ticked a real run would also save its settings, so an unchanged store shows
    // that the preview skips the save step too.
    Widget<QCheckBox>("ChkBoxSaveSettings")->setChecked(true);
    const TreeSnapshot tree = SnapshotOf(game_.folder());
    const std::vector<StoredValue> stored = store_.Read();

    QString caption_during;
    QStringList disabled_during;
    const std::vector<SeenBox> boxes = ChooseAndAnswer(Qt::Key_P, [&] {
        caption_during = view_.windowTitle();
        disabled_during = DisabledControls();
        // DisabledControls lists names in the order of kAllControls, while BusyControls is sorted.
        disabled_during.sort();
    });

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].text, "Dry run: Done. Some Errors encountered. See Log for Errors");
    EXPECT_EQ(caption_during, "Stowfold - running");
    EXPECT_EQ(disabled_during, BusyControls());
    const QString expected_log =
        "------------------\nProcessing files.....\nMap: DM-Example.unr - copied\n"
        "Textures: Sky.utx - error (file exists)\nDone\n------------------\n \n";
    EXPECT_EQ(Log(), expected_log);
    EXPECT_EQ(SnapshotOf(game_.folder()), tree);
    EXPECT_EQ(store_.Read(), stored);
    EXPECT_EQ(view_.windowTitle(), "Stowfold");
    EXPECT_EQ(DisabledControls(), QStringList{});

    // The real run logs what the preview showed.
    ASSERT_EQ(Run().size(), 1u);
    // The logs can only match if the preview left K1 in the cache and out of Maps; otherwise the
    // real run would have had no map to copy.
    EXPECT_EQ(Log(), expected_log);
}

TEST_F(QtLogMenu, UndoPutsTheTreeBackThenHasNothingToUndoAndRefusesADamagedJournal) {
    MakeGame();
    Start();
    const TreeSnapshot tree = SnapshotOf(game_.folder());
    ASSERT_EQ(Run().size(), 1u);
    // Makes sure the run did change the tree, since otherwise an undo that does nothing would pass
    // the comparison below.
    ASSERT_NE(SnapshotOf(game_.folder()), tree);

    QString caption_during;
    const std::vector<SeenBox> undone =
        ChooseAndAnswer(Qt::Key_U, [&] { caption_during = view_.windowTitle(); });
    ASSERT_EQ(undone.size(), 1u);
    EXPECT_EQ(undone[0].caption, "Information");
    EXPECT_EQ(undone[0].text, "Last run undone");
    EXPECT_EQ(caption_during, "Stowfold - running");
    // Only the map is listed, because the texture never left the cache and has nothing to restore.
    EXPECT_EQ(Log(), "------------------\nMap: DM-Example.unr - restored\n------------------\n \n");
    EXPECT_EQ(SnapshotOf(game_.folder()), tree);
    EXPECT_EQ(DisabledControls(), QStringList{});

    const std::vector<SeenBox> again = ChooseAndAnswer(Qt::Key_U);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].caption, "Information");
    EXPECT_EQ(again[0].text, "Nothing to undo");

    // Spoils each journal file still in the folder after the undo. At least one must be there, or
    // the next undo would again report "Nothing to undo" instead of a damaged journal.
    for (const auto& journal : std::filesystem::directory_iterator(store_.journals())) {
        WriteFileBytes(journal.path(), "not a journal\n");
    }
    const std::vector<SeenBox> damaged = ChooseAndAnswer(Qt::Key_U);
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].caption, "Error");
    EXPECT_EQ(damaged[0].icon, QMessageBox::Critical);
    EXPECT_EQ(damaged[0].text, "Undo journal damaged. Nothing was changed.");
    EXPECT_EQ(SnapshotOf(game_.folder()), tree);
}

TEST_F(QtLogMenu, CheckMarkChangesTheNextRunAndIsSavedByItsSaveStep) {
    game_.WriteIndex({"K1=DM-Example.unr"});
    // The content is no valid package, so the run reports it as damaged once the check is on.
    game_.AddCachedPackage("K1", "not a package");
    std::vector<StoredValue> values = StoredValues(true, "c:\\UnrealTournament", "");
    // Stored as 0, so the 1 read back at the end shows that the tick was saved.
    values.push_back(DwordValue("CheckPackages", 0));
    store_.Write(values);
    Start();

    ASSERT_EQ(Choose(Qt::Key_V).size(), 1u);
    // The menu is opened again, and left with Escape, just to read the check mark that V set.
    const std::vector<SeenMenu> after = Choose(Qt::Key_Escape);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].back(), "Check package &versions [x]");

    Widget<QCheckBox>("ChkBoxSaveSettings")->setChecked(true);
    const std::vector<SeenBox> boxes = Run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Log().contains("Map: DM-Example.unr - error (damaged package)\n"))
        << Log().toStdString();
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
    EXPECT_EQ(store_.Read("CheckPackages"), DwordValue("CheckPackages", 1));
}

TEST_F(QtLogMenu, ExtrasWaitWhileAnErrorLeavesTheWindowBusy) {
    game_.WriteIndex({"K1=DM-Example.unr"});
    game_.AddCachedPackage("K1");
    const auto working_file = game_.At("Cache/cache.new");
    WriteFileBytes(working_file, "in the way");
    // The run's working file exists already and is read-only, so the run stops with an error and
    // the window keeps its running title.
    std::filesystem::permissions(working_file, std::filesystem::perms::owner_read);
    Start();
    ASSERT_EQ(Run().size(), 1u);
    ASSERT_EQ(view_.windowTitle(), "Stowfold - running");

    const std::vector<SeenMenu> menus = Choose(Qt::Key_Escape);
    ASSERT_EQ(menus.size(), 1u);
    // The extras are off while the window is busy, but Select All stays available. Copy is off
    // only because nothing is selected.
    EXPECT_EQ(menus[0],
              (SeenMenu{"&Copy [off]", "Select &All", "--", "&Preview run [off]",
                        "&Undo last run [off]", "--", "Check package &versions [off] [ ]"}));
    EXPECT_EQ(Log(), "------------------\n");
}

}  // namespace
}  // namespace stowfold::testing

/*
 * Checks the main window's controls: their geometry, captions, starting values, room for text, tab
 * order and hints. Controls are looked up by object name and compared with values written out
 * here. Geometry and captions are read from a view that is not shown, while the tests of tab order
 * and hints show it and wait first, since focus and the search for the widget under a point depend
 * on that. The expected pixels hold at 96 dpi.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "tests/qt/qt_printers.h"
#include "ui/control_rows.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold {
namespace {

// `geometry` is relative to `parent`, not to the window: `ChkBoxMaps` at (8, 15) in `GroupBox1` at
// (0, 62) lies at (8, 77) in the window.
struct Expected {
    const char* name;
    const char* parent;
    QRect geometry;
};

// The control rows at 96 dpi, written out so that a slip in the program's
// own table shows.
const Expected kGeometry[] = {
    {"Label1", "MainForm", {3, 9, 84, 13}},
    {"UTFolder", "MainForm", {92, 6, 308, 21}},
    {"BtnBrowse", "MainForm", {407, 4, 73, 25}},
    {"Memo", "MainForm", {160, 64, 319, 141}},
    {"GroupBox1", "MainForm", {0, 62, 153, 98}},
    {"ChkBoxMaps", "GroupBox1", {8, 15, 97, 17}},
    {"ChkBoxTextures", "GroupBox1", {8, 79, 97, 17}},
    {"ChkBoxSounds", "GroupBox1", {8, 47, 97, 17}},
    {"ChkBoxMusic", "GroupBox1", {8, 31, 97, 17}},
    {"ChkBoxSystem", "GroupBox1", {8, 64, 97, 17}},
    {"BtnRun", "MainForm", {32, 180, 75, 25}},
    {"ChkBoxSaveSettings", "MainForm", {1, 161, 152, 17}},
    {"ComboBoxExceptions", "MainForm", {128, 37, 227, 21}},
    {"BtnAddException", "MainForm", {360, 37, 56, 21}},
    {"BtnRemove", "MainForm", {421, 37, 59, 21}},
    {"Label2", "MainForm", {8, 40, 108, 13}},
    {"Bevel1", "MainForm", {4, 32, 474, 3}},
    {"Bevel2", "MainForm", {4, 60, 474, 2}},
};

// Searches children at every depth, so controls inside the group box are found as well. Returns
// null when no widget has the name.
QWidget* Find(const QWidget& window, const char* name) {
    return window.findChild<QWidget*>(QString::fromLatin1(name));
}

// The object name of the control that has the focus; the inner line edit of
// the combo box counts as the combo box.
QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return QStringLiteral("(none)");
    if (focus->objectName().isEmpty() && qobject_cast<QComboBox*>(focus->parentWidget())) {
        return focus->parentWidget()->objectName();
    }
    return focus->objectName();
}

TEST(QtMainViewLayout, EveryControlSitsAtItsPlaceAt96Dpi) {
    QtMainView view;
    // Fatal because every number below depends on it; at another dpi each control would report a
    // mismatch of its own.
    ASSERT_EQ(view.logicalDpiX(), 96) << "the offscreen platform's dpi changed";
    EXPECT_EQ(view.size(), QSize(482, 206));
    EXPECT_EQ(view.minimumSize(), view.maximumSize()) << "the window must not be resizable";
    // Catches a control that the program's table has and the list here lacks; the loop below would
    // not notice it.
    EXPECT_EQ(std::size(kGeometry), ControlRows().size());
    for (const Expected& expected : kGeometry) {
        SCOPED_TRACE(expected.name);
        QWidget* widget = Find(view, expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), expected.geometry);
        EXPECT_EQ(widget->parentWidget()->objectName(), expected.parent);
    }
}

TEST(QtMainViewLayout, WindowHasTitleSystemMenuAndCloseBoxOnly) {
    QtMainView view;
    const Qt::WindowFlags flags = view.windowFlags();
    EXPECT_TRUE(view.isWindow());
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(view.windowTitle(), "Stowfold");
    EXPECT_FALSE(view.windowIcon().isNull());
    // An icon may return a smaller pixmap than asked for but does not enlarge one, so the exact
    // size shows that it has a picture large enough.
    EXPECT_EQ(view.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
}

TEST(QtMainViewLayout, ShownCentredOnTheScreen) {
    QtMainView view;
    view.ShowCentred();
    const QRect area = view.screen()->availableGeometry();
    // The length adds the horizontal and vertical distances, so one pixel off in one direction
    // passes and one in each does not.
    EXPECT_LE((view.frameGeometry().center() - area.center()).manhattanLength(), 1);
}

TEST(QtMainViewLayout, ControlsHoldTheirCaptionsAndInitialValues) {
    QtMainView view;
    // Asks each kind of control in turn for its caption or text; `QAbstractButton` covers both
    // push buttons and check boxes. A missing control is null, every cast of it gives null, and
    // the "?" returned then fails the comparison without a crash.
    const auto text = [&](const char* name) -> QString {
        QWidget* widget = Find(view, name);
        if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
        return QStringLiteral("?");
    };
    EXPECT_EQ(text("Label1"), "UT System Folder");
    EXPECT_EQ(text("UTFolder"), "c:\\UnrealTournament");
    EXPECT_EQ(text("BtnBrowse"), "Browse");
    EXPECT_EQ(text("GroupBox1"), "Files to process");
    EXPECT_EQ(text("ChkBoxMaps"), "Maps (.unr)");
    EXPECT_EQ(text("ChkBoxTextures"), "Textures (.utx)");
    EXPECT_EQ(text("ChkBoxSounds"), "Sounds (.uax)");
    EXPECT_EQ(text("ChkBoxMusic"), "Music (.umx)");
    EXPECT_EQ(text("ChkBoxSystem"), "System files (.u)");
    EXPECT_EQ(text("BtnRun"), "Run");
    EXPECT_EQ(text("ChkBoxSaveSettings"), "Save settings as default");
    EXPECT_EQ(text("BtnAddException"), "Add");
    EXPECT_EQ(text("BtnRemove"), "Remove");
    EXPECT_EQ(text("Label2"), "Packages - exceptions");

    for (Control kind : {Control::kChkBoxMaps, Control::kChkBoxTextures, Control::kChkBoxSounds,
                         Control::kChkBoxMusic, Control::kChkBoxSystem}) {
        EXPECT_TRUE(view.IsChecked(kind));
    }
    EXPECT_FALSE(view.IsChecked(Control::kChkBoxSaveSettings));

    auto* combo = view.findChild<QComboBox*>("ComboBoxExceptions");
    EXPECT_TRUE(combo->isEditable());
    // With this policy Enter in the edit field does not add the typed text to the list by itself.
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentText(), "");

    for (const char* name : {"Bevel1", "Bevel2"}) {
        auto* rule = view.findChild<QFrame*>(name);
        EXPECT_EQ(rule->frameShape(), QFrame::HLine) << name;
        EXPECT_EQ(rule->frameShadow(), QFrame::Sunken) << name;
    }

    auto* memo = view.findChild<QPlainTextEdit*>("Memo");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Both bars are shown at all times, so the area for text keeps its size as the log grows.
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

// Every caption is drawn whole in the window's font: its width fits what the
// control leaves beside its check mark, picture or frame.
TEST(QtMainViewLayout, EveryCaptionFitsItsControl) {
    QtMainView view;
    EXPECT_LE(view.font().pixelSize(), 11);
    // `pixelSize()` is -1 for a font set in points, so the lower bound also demands a font sized
    // in pixels.
    EXPECT_GE(view.font().pixelSize(), 9);
    const QFontMetrics metrics(view.font());
    QStyle* style = view.style();
    // The width a check box gives up before its caption: the mark itself and the gap after it, as
    // the current style draws them.
    const int check_mark = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    for (auto* label : view.findChildren<QLabel*>()) {
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
        // One pixel more is allowed in height: a label 13 high takes a font up to 14 high.
        EXPECT_LE(metrics.height(), label->height() + 1) << label->text().toStdString();
    }
    for (auto* box : view.findChildren<QCheckBox*>()) {
        // The widths are measured with the window's font, so they say something about this box
        // only if it uses the same one.
        EXPECT_EQ(box->font(), view.font());
        EXPECT_LE(metrics.horizontalAdvance(box->text()), box->width() - check_mark)
            << box->text().toStdString();
    }
    for (auto* button : view.findChildren<QPushButton*>()) {
        // Reserves 8 pixels of each button and, where it has a picture, the picture's width and 4
        // more. A button 59 wide without a picture leaves 51 for its caption.
        const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        EXPECT_LE(metrics.horizontalAdvance(button->text()), button->width() - 8 - picture)
            << button->text().toStdString();
    }
}

TEST(QtMainViewLayout, RunShowsItsPictureGreyedWhenDisabled) {
    QtMainView view;
    auto* run = view.findChild<QPushButton*>("BtnRun");
    ASSERT_FALSE(run->icon().isNull());
    const QImage normal = run->icon().pixmap(run->iconSize(), QIcon::Normal).toImage();
    const QImage greyed = run->icon().pixmap(run->iconSize(), QIcon::Disabled).toImage();
    // Fatal because a pixmap of another size would make the pixel counts below meaningless.
    ASSERT_EQ(normal.size(), run->iconSize());
    const auto green_pixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // Counts pixels that are more than half opaque and clearly green. (20, 120, 20)
                // counts, since 120 is above 60; the grey (120, 120, 120) does not, since 120 is
                // not above 160.
                if (colour.alpha() > 128 && colour.green() > colour.red() + 40) ++count;
            }
        }
        return count;
    };
    // Makes sure that the normal picture has green to lose; otherwise the zero expected below
    // would prove nothing.
    EXPECT_GT(green_pixels(normal), 20);
    EXPECT_EQ(green_pixels(greyed), 0);
}

TEST(QtMainViewLayout, TabKeyVisitsTheControlsInTableOrder) {
    QtMainView view;
    view.ShowCentred();
    QApplication::setActiveWindow(&view);
    // Without an active window there is no focus widget, and the key presses below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    Find(view, "UTFolder")->setFocus();

    // Follows the table and not the positions: `ChkBoxTextures` comes right after `ChkBoxMaps`
    // although it is the lowest in its group. `UTFolder` stands at both ends, so the 13 key
    // presses for these 14 names also show that the chain closes.
    const QStringList expected{
        "UTFolder",           "BtnBrowse",       "Memo",         "ChkBoxMaps", "ChkBoxTextures",
        "ChkBoxSounds",       "ChkBoxMusic",     "ChkBoxSystem", "BtnRun",     "ChkBoxSaveSettings",
        "ComboBoxExceptions", "BtnAddException", "BtnRemove",    "UTFolder"};
    QStringList visited{FocusName()};
    for (int i = 1; i < expected.size(); ++i) {
        // The focus widget is looked up for each press, since the press before has moved the
        // focus. `Memo` is among them, so it has to pass the Tab key on as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << FocusName();
    }
    EXPECT_EQ(visited, expected);
}

// The text of the hint a control shows when the mouse rests on its centre,
// or empty. The event goes to the innermost widget there, as Qt sends it.
QString HintOf(QWidget& control) {
    const QPoint centre = control.rect().center();
    // Null when no child covers the point. The centre of `GroupBox1`, 153 by 98, is (76, 48),
    // which lies on `ChkBoxSounds`, so that check box gets the event.
    QWidget* under = control.childAt(centre);
    QWidget& target = under != nullptr ? *under : control;
    const QPoint at = target.mapFrom(&control, centre);
    QHelpEvent event(QEvent::ToolTip, at, target.mapToGlobal(at));
    // Qt offers a hint event that a widget does not accept to its parents in turn, up to the
    // window. A control can therefore answer with the hint of the one around it.
    QApplication::sendEvent(&target, &event);
    // Accepted only by a widget that showed a hint.
    return event.isAccepted() ? QToolTip::text() : QString();
}

TEST(QtMainViewLayout, HintsOfEveryControl) {
    QtMainView view;
    view.ShowCentred();
    // `childAt` finds visible children only, so the window must be on the screen before the hints
    // are asked for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString kinds = "Select the types of packages to be copied";
    // An empty text means that no hint appears. For controls directly in the window it also shows
    // that the window has none of its own, as the event would reach it.
    const std::pair<const char*, QString> hints[] = {
        {"Label1", ""},
        {"UTFolder", "UT system folder"},
        {"BtnBrowse", "Browse to find UT system folder"},
        {"Memo", "Program log"},
        {"GroupBox1", kinds},
        {"ChkBoxMaps", kinds},
        {"ChkBoxTextures", kinds},
        {"ChkBoxSounds", kinds},
        {"ChkBoxMusic", kinds},
        {"ChkBoxSystem", kinds},
        {"BtnRun", "Starts the copying process"},
        {"ChkBoxSaveSettings", "Will save the settings to registry upon successful job completion"},
        {"ComboBoxExceptions", "Packages that will not be copied during the process"},
        {"BtnAddException", "Add another package - exception"},
        {"BtnRemove", ""},
        {"Label2", ""},
        {"Bevel1", ""},
        {"Bevel2", ""},
    };
    for (const auto& [name, hint] : hints) {
        EXPECT_EQ(HintOf(*Find(view, name)), hint) << name;
    }
    // The hint is a window of its own and could otherwise stay up after the test.
    QToolTip::hideText();
}

}  // namespace
}  // namespace stowfold

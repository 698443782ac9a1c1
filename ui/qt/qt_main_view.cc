/*
 * Builds the main window from the rows of ControlRows(), carries the form's calls to the widgets
 * and passes the user's clicks back as commands. The constructor makes the widgets, measures the
 * room for their captions, then picks the font and the tab order; the commands arrive later
 * through SetCommands() and are looked up at the moment of a click. Log lines go through log_,
 * which is flushed before the window shows or a box opens over it. Changes to the exception list
 * save the user's edit text first and put it back afterwards.
 */
#include "ui/qt/qt_main_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>

#include "platform/errors.h"
#include "ui/control_rows.h"
#include "ui/qt/byte_text.h"
#include "ui/qt/group_box_style.h"
#include "ui/qt/modal_boxes.h"
#include "ui/qt/pictures.h"

namespace stowfold {
namespace {

constexpr double kDesignDpi = 96.0;
constexpr int kDesignFontPixels = 11;  // MS Sans Serif 8 pt at 96 dpi
constexpr int kRunPicturePixels = 16;
constexpr int kGroupBoxTitleInset = 8;  // each side of the group box's title

std::size_t Slot(Control control) { return static_cast<std::size_t>(control); }

// The Qt widget of each kind of row.
QWidget* MakeWidget(const ControlRow& row, QWidget* parent) {
    const QString caption = QString::fromLatin1(row.caption);
    switch (row.kind) {
        case WidgetKind::kLabel:
            return new QLabel(caption, parent);
        case WidgetKind::kEdit:
            return new QLineEdit(parent);
        case WidgetKind::kButton: {
            auto* button = new QPushButton(caption, parent);
            // Enter presses a focused button, as Space does; Qt does that
            // by itself only for buttons in a dialog.
            button->setAutoDefault(true);
            return button;
        }
        case WidgetKind::kMemo: {
            auto* memo = new QPlainTextEdit(parent);
            memo->setReadOnly(true);
            // With undo on, the document would record each insertion of log lines for a pane the
            // user cannot edit.
            memo->setUndoRedoEnabled(false);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            memo->setFocusPolicy(Qt::StrongFocus);
            memo->setTabChangesFocus(true);
            return memo;
        }
        case WidgetKind::kGroupBox: {
            auto* group_box = new QGroupBox(caption, parent);
            auto* style = new GroupBoxStyle;
            // QWidget::setStyle() does not take ownership of the style; as a child of the group
            // box it is deleted together with it.
            style->setParent(group_box);
            group_box->setStyle(style);
            return group_box;
        }
        case WidgetKind::kCheckBox:
            return new QCheckBox(caption, parent);
        case WidgetKind::kComboBox: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            // Enter in the edit field adds nothing to the list by itself; entries come in through
            // InsertListEntry() and InsertListEntries().
            combo->setInsertPolicy(QComboBox::NoInsert);
            // No inline completion: the edit text is exactly what was typed.
            combo->setCompleter(nullptr);
            return combo;
        }
        case WidgetKind::kRule: {
            auto* rule = new QFrame(parent);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Sunken);
            return rule;
        }
    }
    return nullptr;
}

}  // namespace

// The order counts: Scaled() needs scale_, CaptionRooms() and SetTabOrder() find the widgets that
// MakeControls() made, and the font can be chosen only once the rooms are known. At 120 dpi the
// scale is 1.25, so the largest font size tried is 11 * 1.25 = 13.75, rounded to 14 pixels.
QtMainView::QtMainView() : scale_(logicalDpiX() / kDesignDpi) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setWindowIcon(ProgramIcon());
    setFixedSize(Scaled(0, 0, kClientWidth, kClientHeight).size());
    MakeControls();
    setFont(ChooseWindowFont(static_cast<int>(std::lround(kDesignFontPixels * scale_)),
                             CaptionRooms()));
    SetTabOrder();
}

// Rounds each of the four values on its own, so a right or bottom edge can lie a pixel off its
// scaled place: at 1.25, left 10 and width 10 both become 13, and the control ends at 26 where 20
// * 1.25 is 25.
QRect QtMainView::Scaled(int left, int top, int width, int height) const {
    const auto scale = [this](int value) { return static_cast<int>(std::lround(value * scale_)); };
    return QRect(scale(left), scale(top), scale(width), scale(height));
}

// Relies on the order of the rows: the group box's row must come before the rows inside it, since
// a row placed there while group_box is still null would become a window of its own. The places of
// those inner rows count from the group box's corner, as Qt places a child within its parent.
void QtMainView::MakeControls() {
    QWidget* group_box = nullptr;
    for (const ControlRow& row : ControlRows()) {
        QWidget* widget = MakeWidget(row, row.in_group_box ? group_box : this);
        widget->setObjectName(QString::fromLatin1(row.name));
        const DesignRect& place = row.place;
        widget->setGeometry(Scaled(place.left, place.top, place.width, place.height));
        // A control without a hint of its own shows its parent's: Qt passes
        // an unanswered tooltip event on to the parent widget.
        widget->setToolTip(QString::fromLatin1(row.hint));
        // A row without a Control gets no slot; CaptionRooms() and SetTabOrder() still find its
        // widget by the object name set above.
        if (row.control) controls_[Slot(*row.control)] = widget;
        if (row.kind == WidgetKind::kGroupBox) group_box = widget;
        if (auto* check_box = qobject_cast<QCheckBox*>(widget)) {
            check_box->setChecked(row.starts_checked);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // folder_ must be set before SetFolderText() writes through it. Going through that
            // method, with the row's caption as the first text, also fills the bytes and the shown
            // text that FolderText() compares.
            folder_ = edit;
            SetFolderText(row.caption);
        }
    }
    memo_ = static_cast<QPlainTextEdit*>(ControlWidget(Control::kMemo));
    log_ = std::make_unique<LogPane>(memo_);
    // The pane's own menu (Copy, Select All) gives way to the window's,
    // which holds those too. The right button and the system's menu key
    // reach it as a context menu request; Shift+F10 and the menu key typed
    // into the pane, through the filter.
    memo_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo_, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { OpenLogMenu(memo_->viewport()->mapToGlobal(at)); });
    memo_->installEventFilter(this);
    exceptions_ = static_cast<QComboBox*>(ControlWidget(Control::kComboBoxExceptions));

    auto* run = static_cast<QPushButton*>(ControlWidget(Control::kBtnRun));
    const int picture = static_cast<int>(std::lround(kRunPicturePixels * scale_));
    run->setIcon(RunPicture(picture));
    run->setIconSize(QSize(picture, picture));

    // Takes a pointer to the member, not the function in it, because commands_ is still empty
    // while the constructor runs. The click reads whatever SetCommands() has stored by then, and
    // an empty function is passed over.
    const auto bind = [this](Control button, std::function<void()> MainViewCommands::*command) {
        connect(static_cast<QPushButton*>(ControlWidget(button)), &QPushButton::clicked, this,
                [this, command] {
                    if (commands_.*command) (commands_.*command)();
                });
    };
    connect(run, &QPushButton::clicked, this, [this, run] {
        if (commands_.run) commands_.run();
        // A run that ended gives the focus back to Run, so that Space or
        // Enter starts the next one.
        if (run->isEnabled()) run->setFocus(Qt::OtherFocusReason);
    });
    bind(Control::kBtnBrowse, &MainViewCommands::browse);
    bind(Control::kBtnAddException, &MainViewCommands::add_exception);
    bind(Control::kBtnRemove, &MainViewCommands::remove);
}

// The width in pixels that each caption can use, for ChooseWindowFont(). Widgets are found by
// object name, so the names must be unique among the rows; the search also reaches those inside
// the group box.
std::vector<CaptionRoom> QtMainView::CaptionRooms() const {
    std::vector<CaptionRoom> rooms;
    for (const ControlRow& row : ControlRows()) {
        const QWidget* widget = findChild<QWidget*>(QString::fromLatin1(row.name));
        const QStyle* style = widget->style();
        const QString caption = QString::fromLatin1(row.caption);
        const int width = widget->width();
        switch (row.kind) {
            case WidgetKind::kLabel:
                rooms.push_back({caption, width});
                break;
            case WidgetKind::kCheckBox:
                rooms.push_back({caption, width - style->pixelMetric(QStyle::PM_IndicatorWidth) -
                                              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing)});
                break;
            case WidgetKind::kButton: {
                const auto* button = static_cast<const QPushButton*>(widget);
                // The style's margin counts on both sides, and a picture takes its width plus a
                // gap of 4. With a margin of 6, a 100 pixel button with a 16 pixel picture leaves
                // 100 - 12 - 20 = 68.
                int room = width - 2 * style->pixelMetric(QStyle::PM_ButtonMargin);
                if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
                rooms.push_back({caption, room});
                break;
            }
            case WidgetKind::kGroupBox:
                // The inset is not scaled: a group box 200 pixels wide leaves 184 at any dpi.
                rooms.push_back({caption, width - 2 * kGroupBoxTitleInset});
                break;
            // The remaining kinds put no limit on the font: they hold text that can scroll, or
            // none.
            default:
                break;
        }
    }
    return rooms;
}

// Chains the widgets in row order, so moving a row also moves its place in the tab order. Widgets
// that take no focus are skipped, which links their neighbours directly to each other.
void QtMainView::SetTabOrder() {
    QWidget* previous = nullptr;
    for (const ControlRow& row : ControlRows()) {
        QWidget* widget = findChild<QWidget*>(QString::fromLatin1(row.name));
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous) setTabOrder(previous, widget);
        previous = widget;
    }
}

void QtMainView::SetCommands(MainViewCommands commands) { commands_ = std::move(commands); }

bool QtMainView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memo_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Shift must be the only modifier; F10 with Ctrl and Shift goes on to the pane.
        const bool shift_f10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (key->key() == Qt::Key_Menu || shift_f10) {
            // At the caret, as the menu key places it.
            OpenLogMenu(memo_->viewport()->mapToGlobal(memo_->cursorRect().bottomLeft()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QtMainView::OpenLogMenu(const QPoint& at) {
    if (!commands_.log_menu) return;
    QMenu menu(this);
    for (const LogMenuItem& item : commands_.log_menu(memo_->textCursor().hasSelection())) {
        if (item.separator_before) menu.addSeparator();
        QAction* action = menu.addAction(QString::fromLatin1(item.caption));
        // The command travels in the action's data as an int and is turned back into a
        // LogMenuCommand once an item is chosen.
        action->setData(static_cast<int>(item.command));
        action->setEnabled(item.enabled);
        // Only an item that has a checked state, true or false, becomes checkable.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(*item.checked);
        }
    }
    const QAction* chosen = menu.exec(at);
    // The menu was closed without a choice.
    if (chosen == nullptr) return;
    const auto command = static_cast<LogMenuCommand>(chosen->data().toInt());
    switch (command) {
        case LogMenuCommand::kCopy:
            memo_->copy();
            break;
        case LogMenuCommand::kSelectAll:
            // Lines still waiting in log_ are not in the document yet and would be left out of the
            // selection.
            log_->Flush();
            memo_->selectAll();
            break;
        default:
            if (commands_.log_menu_chosen) commands_.log_menu_chosen(command);
            break;
    }
}

void QtMainView::ShowCentred() {
    log_->Flush();
    // The frame is known only once the window is shown; centre it then.
    show();
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

// Null for a Control that no row carries, since the slots start out empty.
QWidget* QtMainView::ControlWidget(Control control) const { return controls_[Slot(control)]; }

QString QtMainView::LogText() { return log_->Text(); }

void QtMainView::SetCaption(const std::string& caption) {
    setWindowTitle(MixedBytesToQString(caption));
}

void QtMainView::SetEnabled(Control control, bool enabled) {
    QWidget* widget = ControlWidget(control);
    // Qt hands the focus of a control it disables to the next one in the
    // tab order (during a run the exception combo box, its text selected);
    // the window itself holds it instead while the control is disabled.
    if (!enabled && widget == focusWidget()) setFocus(Qt::OtherFocusReason);
    widget->setEnabled(enabled);
}

// While the field still shows the text last set, the stored bytes come back untouched, as
// converting to a QString and back need not reproduce them. Text that was edited and then typed
// back to the same string counts as unchanged too.
std::string QtMainView::FolderText() {
    const QString shown = folder_->text();
    return shown == folder_shown_ ? folder_bytes_ : QStringToPath(shown);
}

// Keeps the bytes, the shown text and the field in step; writing to the field alone would make
// FolderText() convert what it shows.
void QtMainView::SetFolderText(const std::string& text) {
    folder_bytes_ = text;
    folder_shown_ = MixedBytesToQString(text);
    folder_->setText(folder_shown_);
}

// The cast is not checked, so the Control passed must be one whose row is a check box; the same
// holds for SetChecked().
bool QtMainView::IsChecked(Control check_box) {
    return static_cast<QCheckBox*>(ControlWidget(check_box))->isChecked();
}

void QtMainView::SetChecked(Control check_box, bool checked) {
    static_cast<QCheckBox*>(ControlWidget(check_box))->setChecked(checked);
}

std::string QtMainView::ExceptionEditText() { return QStringToCp1252(exceptions_->currentText()); }

void QtMainView::InsertListEntry(std::size_t index, const std::string& name) {
    const QString edit_text = exceptions_->currentText();
    const int cursor = exceptions_->lineEdit()->cursorPosition();
    const int count = exceptions_->count();
    exceptions_->insertItem(static_cast<int>(index), Cp1252ToQString(name));
    // insertItem() returns nothing, so a count that has not grown by one is the only sign that the
    // entry was refused.
    if (exceptions_->count() != count + 1) throw ListError("Unable to insert a line");
    RestoreEditText(edit_text, cursor);
}

// The old entries and the new ones merged into one list, which goes into
// the combo box's model in one insertion.
void QtMainView::InsertListEntries(const std::vector<PlacedName>& entries) {
    // Saved before clear(), which empties the edit field along with the list.
    const QString edit_text = exceptions_->currentText();
    const int cursor = exceptions_->lineEdit()->cursorPosition();
    QStringList old_entries;
    old_entries.reserve(exceptions_->count());
    for (int i = 0; i < exceptions_->count(); ++i) old_entries.append(exceptions_->itemText(i));
    QStringList merged;
    merged.reserve(old_entries.size() + static_cast<qsizetype>(entries.size()));
    qsizetype next_old = 0;
    // An entry's index is its place in the finished list, so old entries fill the gap before it.
    // Old A, C, D with B at 1 and E at 4 gives A, B, C, D, E. The entries must come in ascending
    // order of index, and no index may need more old entries than there are.
    for (const PlacedName& entry : entries) {
        while (static_cast<std::size_t>(merged.size()) < entry.index) {
            merged.append(old_entries[next_old++]);
        }
        merged.append(Cp1252ToQString(entry.name));
    }
    while (next_old < old_entries.size()) merged.append(old_entries[next_old++]);
    exceptions_->clear();
    exceptions_->insertItems(0, merged);
    if (exceptions_->count() != merged.size()) {
        // All or nothing: the old list goes back in before the throw.
        exceptions_->clear();
        exceptions_->insertItems(0, old_entries);
        RestoreEditText(edit_text, cursor);
        throw ListError("Unable to insert a line");
    }
    RestoreEditText(edit_text, cursor);
}

// Removing an entry can change the current item and with it the edit text, hence the saving and
// restoring.
void QtMainView::DeleteListEntry(std::size_t index) {
    const QString edit_text = exceptions_->currentText();
    const int cursor = exceptions_->lineEdit()->cursorPosition();
    exceptions_->removeItem(static_cast<int>(index));
    RestoreEditText(edit_text, cursor);
}

// The order matters: changing the current index rewrites the edit text, and setting the text moves
// the caret, so the caret comes last. An index of -1 leaves no entry current. A selection in the
// field is not kept.
void QtMainView::RestoreEditText(const QString& text, int cursor_position) {
    exceptions_->setCurrentIndex(-1);
    exceptions_->setEditText(text);
    exceptions_->lineEdit()->setCursorPosition(cursor_position);
}

void QtMainView::ClearLog() { log_->Clear(); }

void QtMainView::AppendLogLine(const std::string& line) { log_->Append(MixedBytesToQString(line)); }

// Each modal box lets the window repaint behind it, so the log is flushed first.
void QtMainView::ShowMessage(MessageKind kind, const std::string& text) {
    log_->Flush();
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
        case MessageKind::kWarning:
            icon = QMessageBox::Warning;
            break;
        case MessageKind::kInformation:
            break;
        case MessageKind::kError:
            icon = QMessageBox::Critical;
            break;
    }
    ShowOkBox(this, icon, QString::fromLatin1(CaptionOf(kind)), MixedBytesToQString(text));
}

// Unlike ShowMessage(), captions the box with the program's title whatever the text says.
void QtMainView::ShowErrorBox(const std::string& text) {
    log_->Flush();
    ShowOkBox(this, QMessageBox::Critical, QString::fromLatin1(kProgramTitle),
              MixedBytesToQString(text));
}

std::optional<std::string> QtMainView::ChooseExecutable(const std::string& proposed_file) {
    log_->Flush();
    const std::optional<QString> chosen = ChooseExecutableFile(this, PathToQString(proposed_file));
    // Cancelling gives an empty optional, not an empty path.
    if (!chosen) return std::nullopt;
    return QStringToPath(*chosen);
}

}  // namespace stowfold

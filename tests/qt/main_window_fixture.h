#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/qt/modal_answerer.h"
#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/temp_dir.h"
#include "ui/main_form.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold::testing {

inline const char* const kAllControls[] = {
    "UTFolder",        "BtnBrowse",          "Memo",
    "GroupBox1",       "ChkBoxMaps",         "ChkBoxTextures",
    "ChkBoxSounds",    "ChkBoxMusic",        "ChkBoxSystem",
    "BtnRun",          "ChkBoxSaveSettings", "ComboBoxExceptions",
    "BtnAddException", "BtnRemove"};

inline const char* const kBusyControls[] = {"BtnRun",         "BtnBrowse",          "ChkBoxMaps",
                                            "ChkBoxMusic",    "ChkBoxSounds",       "ChkBoxSystem",
                                            "ChkBoxTextures", "ChkBoxSaveSettings", "UTFolder"};

// The window as the program starts it: the real view and form over the host's
// file system, locale, settings store and undo journals, the store and the
// journals in temporary folders.
class QtMainWindow : public ::testing::Test {
  protected:
    QtMainWindow() : game_(root_.path()) {}

    void Start() {
        form_ = std::make_unique<TMainForm>(view_, *platform_.file_system, *platform_.locale,
                                            *platform_.settings, platform_.journals.get());
        view_.SetCommands({
            [this] { form_->BtnRunClick(); },
            [this] { form_->BtnBrowseClick(); },
            [this] { form_->BtnAddExceptionClick(); },
            [this] { form_->BtnRemoveClick(); },
            [this](bool has_selection) { return form_->LogMenu(has_selection); },
            [this](LogMenuCommand command) { form_->LogMenuChosen(command); },
        });
        form_->FormCreate();
        shown_folder_text_ = Widget<QLineEdit>("UTFolder")->text();
        view_.ShowCentred();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
        Widget<QLineEdit>("UTFolder")->setText(QString::fromStdString(game_.FolderText()));
    }

    template <class T = QWidget>
    T* Widget(const char* name) {
        T* widget = view_.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void Click(const char* button) {
        QTest::mouseClick(Widget<QPushButton>(button), Qt::LeftButton);
    }

    // Runs, answering the outcome box; `while_open` looks at the window behind it.
    std::vector<SeenBox> Run(std::function<void()> while_open = {}) {
        MessageBoxAnswerer answerer(std::move(while_open));
        Click("BtnRun");
        return answerer.seen();
    }

    QString Log() { return view_.LogText(); }

    // Presses and releases a key on the window: the control with the focus gets it.
    void PressKey(Qt::Key key) { QTest::keyClick(view_.windowHandle(), key); }

    // The control that has the window's focus, by name ("" for the window itself).
    QString FocusedControl() {
        QWidget* focused = view_.focusWidget();
        // The combo box's edit field has no name of its own.
        while (focused != nullptr && focused->objectName().isEmpty()) {
            focused = focused->parentWidget();
        }
        return focused == nullptr || focused == &view_ ? QString() : focused->objectName();
    }

    // An index of `count` maps, each with its cached package; gives the log
    // lines of their moves.
    QString AddMaps(int count) {
        std::vector<std::string> index;
        QString moved;
        for (int i = 0; i < count; ++i) {
            const std::string key = "K" + std::to_string(i);
            const std::string name = "DM-Map" + std::to_string(i) + ".unr";
            index.push_back(key + "=" + name);
            game_.AddCachedPackage(key);
            moved += QString::fromStdString("Map: " + name + " - copied\n");
        }
        game_.WriteIndex(index);
        return moved;
    }

    QStringList DisabledControls() {
        QStringList disabled;
        for (const char* name : kAllControls) {
            if (!Widget(name)->isEnabled()) disabled << name;
        }
        return disabled;
    }

    QStringList Entries() {
        auto* combo = Widget<QComboBox>("ComboBoxExceptions");
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
        return entries;
    }

    void TypeException(const char* text) {
        QLineEdit* edit = Widget<QComboBox>("ComboBoxExceptions")->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    TempDir root_;
    SampleGame game_;
    ScopedUserStore store_;
    Platform platform_ = MakeHostPlatform();
    QtMainView view_;
    std::unique_ptr<TMainForm> form_;
    QString shown_folder_text_;  // as FormCreate left it
};

inline QStringList BusyControls() {
    QStringList names;
    for (const char* name : kBusyControls) names << name;
    names.sort();
    return names;
}

}  // namespace stowfold::testing

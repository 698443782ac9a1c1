#pragma once

#include <optional>
#include <span>

#include "core/package_kind.h"
#include "ui/main_view.h"

namespace stowfold {

// What a row of the window becomes; each view maps it onto its toolkit.
enum class WidgetKind { kLabel, kEdit, kButton, kMemo, kGroupBox, kCheckBox, kComboBox, kRule };

// A place at 96 dots per inch, relative to the client area of the parent.
struct DesignRect {
    int left, top, width, height;
};

// One control of the main window as it is made.
struct ControlRow {
    const char* name;  // the control's name, as in "BtnRun"
    WidgetKind kind;
    std::optional<Control> control;  // none for the labels and the rules
    // Relative to the window, or to GroupBox1 for a row in the group box.
    // For the combo box the height of the closed box.
    DesignRect place;
    bool in_group_box;
    bool starts_checked;  // check boxes only
    const char* caption;  // the caption, or the starting text of an edit
    // Empty when the control has no hint of its own; one in the group box
    // then shows GroupBox1's.
    const char* hint;
};

// The client area of the main window at 96 dots per inch.
inline constexpr int kClientWidth = 482;
inline constexpr int kClientHeight = 206;

// Every control in the order of the tab key, which is also the order in which
// the views make them (the controls that take no focus stand where they stand
// in that order but are skipped by it).
std::span<const ControlRow> ControlRows();

// The row of a control of the MainView interface.
const ControlRow& RowOf(Control control);

// The control's name ("BtnRun").
const char* ControlName(Control control);

// The hint the control shows: its own, else GroupBox1's for a row in the
// group box; empty when it shows none.
const char* ShownHint(const ControlRow& row);

// The check box that selects a kind of package.
Control CheckBoxOf(PackageKind kind);

}  // namespace stowfold

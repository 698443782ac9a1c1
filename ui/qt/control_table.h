#pragma once

#include <array>
#include <optional>

#include "ui/main_view.h"

namespace stowfold {

// What toolkit widget a row of the control table becomes.
enum class WidgetKind { kLabel, kEdit, kButton, kMemo, kGroupBox, kCheckBox, kComboBox, kRule };

// One control of the main window, at 96 dots per inch. Positions are relative
// to the client area of the parent: the window, or GroupBox1 for the kind boxes.
struct ControlSpec {
    const char* name;
    WidgetKind kind;
    std::optional<Control> control;  // none for the labels and rules
    bool in_group_box;
    int left, top, width, height;
    const char* caption;  // caption or initial text
    const char* hint;     // empty: the control shows its parent's hint, if any
};

inline constexpr int kClientWidth = 482;
inline constexpr int kClientHeight = 206;

// Every control, in the order of the tab key (the controls that take no focus
// stand where they stand in that order but are skipped by it).
inline constexpr std::array<ControlSpec, 18> kControlTable{{
    {"Label1", WidgetKind::kLabel, std::nullopt, false, 3, 9, 84, 13, "UT System Folder", ""},
    {"UTFolder", WidgetKind::kEdit, Control::kUTFolder, false, 92, 6, 308, 21,
     "c:\\UnrealTournament", "UT system folder"},
    {"BtnBrowse", WidgetKind::kButton, Control::kBtnBrowse, false, 407, 4, 73, 25, "Browse",
     "Browse to find UT system folder"},
    {"Memo", WidgetKind::kMemo, Control::kMemo, false, 160, 64, 319, 141, "", "Program log"},
    {"GroupBox1", WidgetKind::kGroupBox, Control::kGroupBox1, false, 0, 62, 153, 98,
     "Files to process", "Select the types of packages to be copied"},
    {"ChkBoxMaps", WidgetKind::kCheckBox, Control::kChkBoxMaps, true, 8, 15, 97, 17, "Maps (.unr)",
     ""},
    {"ChkBoxTextures", WidgetKind::kCheckBox, Control::kChkBoxTextures, true, 8, 79, 97, 17,
     "Textures (.utx)", ""},
    {"ChkBoxSounds", WidgetKind::kCheckBox, Control::kChkBoxSounds, true, 8, 47, 97, 17,
     "Sounds (.uax)", ""},
    {"ChkBoxMusic", WidgetKind::kCheckBox, Control::kChkBoxMusic, true, 8, 31, 97, 17,
     "Music (.umx)", ""},
    {"ChkBoxSystem", WidgetKind::kCheckBox, Control::kChkBoxSystem, true, 8, 64, 97, 17,
     "System files (.u)", ""},
    {"BtnRun", WidgetKind::kButton, Control::kBtnRun, false, 32, 180, 75, 25, "Run",
     "Starts the copying process"},
    {"ChkBoxSaveSettings", WidgetKind::kCheckBox, Control::kChkBoxSaveSettings, false, 1, 161, 152,
     17, "Save settings as default",
     "Will save the settings to registry upon successful job completion"},
    {"ComboBoxExceptions", WidgetKind::kComboBox, Control::kComboBoxExceptions, false, 128, 37, 227,
     21, "", "Packages that will not be copied during the process"},
    {"BtnAddException", WidgetKind::kButton, Control::kBtnAddException, false, 360, 37, 56, 21,
     "Add", "Add another package - exception"},
    {"BtnRemove", WidgetKind::kButton, Control::kBtnRemove, false, 421, 37, 59, 21, "Remove", ""},
    {"Label2", WidgetKind::kLabel, std::nullopt, false, 8, 40, 108, 13, "Packages - exceptions",
     ""},
    {"Bevel1", WidgetKind::kRule, std::nullopt, false, 4, 32, 474, 3, "", ""},
    {"Bevel2", WidgetKind::kRule, std::nullopt, false, 4, 60, 474, 2, "", ""},
}};

}  // namespace stowfold

/*
 * Holds the fixed layout of the main window as one constant table and answers lookups on it. Each
 * row carries what a native control is made from, with its place at 96 dpi. The table's order is
 * data too: it decides the tab order, so a row cannot be moved merely for tidiness. The hint
 * lookup works on a single row and needs no state beyond the shared group hint.
 */
#include "ui/win32/control_table.h"

#include <array>

namespace stowfold::win32 {
namespace {

// The labels, the group box and the two rules go without this style, so the tab key passes over
// them.
constexpr DWORD kTab = WS_TABSTOP;
// An auto check box flips its own mark when clicked, so no click handler has to toggle it.
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | kTab;
constexpr const char* kGroupHint = "Select the types of packages to be copied";

// The size is part of the type: an extra row fails to compile, but a missing one would leave a
// zeroed row with a null class name. Rows marked as in the group box count from its corner, so
// Maps at (8, 15) in the box at (0, 62) stands at (8, 77) in the client area. The kind boxes are
// not listed from top to bottom: Textures, the lowest, comes second.
const std::array<ControlSpec, 18> kControls = {{
    {std::nullopt, "STATIC", "UT System Folder", SS_LEFT | SS_NOPREFIX, 0, 3, 9, 84, 13, false,
     nullptr},
    {Control::kUTFolder, "EDIT", "c:\\UnrealTournament", ES_AUTOHSCROLL | kTab, WS_EX_CLIENTEDGE,
     92, 6, 308, 21, false, "UT system folder"},
    {Control::kBtnBrowse, "BUTTON", "Browse", BS_PUSHBUTTON | kTab, 0, 407, 4, 73, 25, false,
     "Browse to find UT system folder"},
    {Control::kMemo, "EDIT", "",
     ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL | kTab,
     WS_EX_CLIENTEDGE, 160, 64, 319, 141, false, "Program log"},
    {Control::kGroupBox1, "BUTTON", "Files to process", BS_GROUPBOX, 0, 0, 62, 153, 98, false,
     kGroupHint},
    {Control::kChkBoxMaps, "BUTTON", "Maps (.unr)", kCheckBox, 0, 8, 15, 97, 17, true, nullptr},
    {Control::kChkBoxTextures, "BUTTON", "Textures (.utx)", kCheckBox, 0, 8, 79, 97, 17, true,
     nullptr},
    {Control::kChkBoxSounds, "BUTTON", "Sounds (.uax)", kCheckBox, 0, 8, 47, 97, 17, true, nullptr},
    {Control::kChkBoxMusic, "BUTTON", "Music (.umx)", kCheckBox, 0, 8, 31, 97, 17, true, nullptr},
    {Control::kChkBoxSystem, "BUTTON", "System files (.u)", kCheckBox, 0, 8, 64, 97, 17, true,
     nullptr},
    {Control::kBtnRun, "BUTTON", "Run", BS_OWNERDRAW | kTab, 0, 32, 180, 75, 25, false,
     "Starts the copying process"},
    {Control::kChkBoxSaveSettings, "BUTTON", "Save settings as default", kCheckBox, 0, 1, 161, 152,
     17, false, "Will save the settings to registry upon successful job completion"},
    {Control::kComboBoxExceptions, "COMBOBOX", "",
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | kTab, 0, 128, 37, 227, 21, false,
     "Packages that will not be copied during the process"},
    {Control::kBtnAddException, "BUTTON", "Add", BS_PUSHBUTTON | kTab, 0, 360, 37, 56, 21, false,
     "Add another package - exception"},
    {Control::kBtnRemove, "BUTTON", "Remove", BS_PUSHBUTTON | kTab, 0, 421, 37, 59, 21, false,
     nullptr},
    {std::nullopt, "STATIC", "Packages - exceptions", SS_LEFT | SS_NOPREFIX, 0, 8, 40, 108, 13,
     false, nullptr},
    {std::nullopt, "STATIC", "", SS_OWNERDRAW, 0, 4, 32, 474, 3, false, nullptr},
    {std::nullopt, "STATIC", "", SS_OWNERDRAW, 0, 4, 60, 474, 2, false, nullptr},
}};

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const ControlSpec> MainWindowControls() { return kControls; }

// Ids start above IDOK..IDHELP so that no control answers as a dialog button.
int ControlIdOf(Control control) { return 100 + static_cast<int>(control); }

// A row's own hint wins; Maps has none and gets the group's, while Remove, outside the box, yields
// null.
const char* HintOf(const ControlSpec& spec) {
    if (spec.hint != nullptr || !spec.in_group_box) return spec.hint;
    return kGroupHint;
}

}  // namespace stowfold::win32

/*
 * Keeps the window's controls as one constant table and answers lookups from it, by control or by
 * package kind. The index from Control to row is computed during compilation, and the build stops
 * unless each Control has exactly one row, so a lookup at run time needs neither a search nor a
 * failure path. What the functions hand out points into static storage and stays valid for the
 * whole program. A new Control therefore needs a row, and a new kind needs its box in kKindBoxes.
 */
#include "ui/control_rows.h"

#include <array>
#include <cstddef>

namespace stowfold {

namespace {

using enum WidgetKind;

// clang-format off
constexpr std::array<ControlRow, 18> kRows{{
    // name, kind, control, place, in group box, starts checked,
    //     caption or starting text, hint
    {"Label1", kLabel, std::nullopt, {3, 9, 84, 13}, false, false,
        "UT System Folder", ""},
    {"UTFolder", kEdit, Control::kUTFolder, {92, 6, 308, 21}, false, false,
        "c:\\UnrealTournament", "UT system folder"},
    {"BtnBrowse", kButton, Control::kBtnBrowse, {407, 4, 73, 25}, false, false,
        "Browse", "Browse to find UT system folder"},
    {"Memo", kMemo, Control::kMemo, {160, 64, 319, 141}, false, false,
        "", "Program log"},
    {"GroupBox1", kGroupBox, Control::kGroupBox1, {0, 62, 153, 98}, false, false,
        "Files to process", "Select the types of packages to be copied"},
    {"ChkBoxMaps", kCheckBox, Control::kChkBoxMaps, {8, 15, 97, 17}, true, true,
        "Maps (.unr)", ""},
    {"ChkBoxTextures", kCheckBox, Control::kChkBoxTextures, {8, 79, 97, 17}, true, true,
        "Textures (.utx)", ""},
    {"ChkBoxSounds", kCheckBox, Control::kChkBoxSounds, {8, 47, 97, 17}, true, true,
        "Sounds (.uax)", ""},
    {"ChkBoxMusic", kCheckBox, Control::kChkBoxMusic, {8, 31, 97, 17}, true, true,
        "Music (.umx)", ""},
    {"ChkBoxSystem", kCheckBox, Control::kChkBoxSystem, {8, 64, 97, 17}, true, true,
        "System files (.u)", ""},
    {"BtnRun", kButton, Control::kBtnRun, {32, 180, 75, 25}, false, false,
        "Run", "Starts the copying process"},
    {"ChkBoxSaveSettings", kCheckBox, Control::kChkBoxSaveSettings, {1, 161, 152, 17},
        false, false, "Save settings as default",
        "Will save the settings to registry upon successful job completion"},
    {"ComboBoxExceptions", kComboBox, Control::kComboBoxExceptions, {128, 37, 227, 21},
        false, false, "", "Packages that will not be copied during the process"},
    {"BtnAddException", kButton, Control::kBtnAddException, {360, 37, 56, 21}, false, false,
        "Add", "Add another package - exception"},
    {"BtnRemove", kButton, Control::kBtnRemove, {421, 37, 59, 21}, false, false,
        "Remove", ""},
    {"Label2", kLabel, std::nullopt, {8, 40, 108, 13}, false, false,
        "Packages - exceptions", ""},
    {"Bevel1", kRule, std::nullopt, {4, 32, 474, 3}, false, false,
        "", ""},
    {"Bevel2", kRule, std::nullopt, {4, 60, 474, 2}, false, false,
        "", ""},
}};
// clang-format on

constexpr std::size_t Slot(Control control) { return static_cast<std::size_t>(control); }

// For each control, the index of its row; kRows.size() while it has none.
constexpr std::array<std::size_t, kControlCount> IndexRows() {
    std::array<std::size_t, kControlCount> index{};
    // The mark for "no row" is 18, one past the last index, because a zero would point at Label1's
    // row.
    index.fill(kRows.size());
    for (std::size_t row = 0; row < kRows.size(); ++row) {
        // Labels and rules have no Control and are skipped. BtnBrowse, for example, is Control
        // number 1 and stands in row 2, so index[1] becomes 2.
        if (kRows[row].control) index[Slot(*kRows[row].control)] = row;
    }
    return index;
}

constexpr std::array<std::size_t, kControlCount> kRowOfControl = IndexRows();

constexpr bool EveryControlHasOneRow() {
    std::array<int, kControlCount> rows{};
    for (const ControlRow& row : kRows) {
        // Counting finds a duplicate as well as a gap; in IndexRows a second row for the same
        // control would silently replace the first.
        if (row.control) ++rows[Slot(*row.control)];
    }
    for (int count : rows) {
        if (count != 1) return false;
    }
    return true;
}
static_assert(EveryControlHasOneRow(), "each Control needs exactly one row");

// The check box of each kind, in the kinds' processing order.
constexpr std::array<Control, kKindCount> kKindBoxes = {
    Control::kChkBoxMaps, Control::kChkBoxMusic, Control::kChkBoxSounds, Control::kChkBoxSystem,
    Control::kChkBoxTextures};

}  // namespace

std::span<const ControlRow> ControlRows() { return kRows; }

// There is no bounds check: `control` must be one of the named enumerators, for which the
// assertion above guarantees a row.
const ControlRow& RowOf(Control control) { return kRows[kRowOfControl[Slot(control)]]; }

const char* ControlName(Control control) { return RowOf(control).name; }

const char* ShownHint(const ControlRow& row) {
    // The first character is read directly, so a row's hint must be "" and not null. ChkBoxMaps
    // gets GroupBox1's hint, while BtnRemove, outside the box, stays without one.
    if (*row.hint != '\0' || !row.in_group_box) return row.hint;
    return RowOf(Control::kGroupBox1).hint;
}

// IndexOf(kind) is the position in kKindBoxes, so that array must follow the numbering of the
// kinds, not the order of the rows.
Control CheckBoxOf(PackageKind kind) { return kKindBoxes[IndexOf(kind)]; }

}  // namespace stowfold

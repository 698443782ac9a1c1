#include "ui/win32/native_controls.h"

namespace stowfold::win32 {

NativeControl NativeControlOf(const ControlRow& row) {
    switch (row.kind) {
        case WidgetKind::kLabel:
            return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
        case WidgetKind::kEdit:
            return {"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
        case WidgetKind::kButton:
            // Run draws its picture beside the caption itself.
            if (row.control == Control::kBtnRun) return {"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0};
            return {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
        case WidgetKind::kMemo:
            return {"EDIT",
                    ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL |
                        WS_VSCROLL | WS_TABSTOP,
                    WS_EX_CLIENTEDGE};
        case WidgetKind::kGroupBox:
            return {"BUTTON", BS_GROUPBOX, 0};
        case WidgetKind::kCheckBox:
            return {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
        case WidgetKind::kComboBox:
            return {"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0};
        case WidgetKind::kRule:
            // Drawn as a sunken line by the window.
            return {"STATIC", SS_OWNERDRAW, 0};
    }
    return {"STATIC", 0, 0};
}

// Ids start above IDOK..IDHELP so that no control answers as a dialog button.
int ControlIdOf(Control control) { return 100 + static_cast<int>(control); }

}  // namespace stowfold::win32

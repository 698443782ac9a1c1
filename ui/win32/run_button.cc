/*
 * Paints the owner-drawn Run button from the state in its draw request: first the frame, then a
 * picture and caption centred as one group, and last the focus mark. Drawing the frame also yields
 * the content area on which the later steps base their positions.
 */
#include "ui/win32/run_button.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <string>

#include "ui/win32/gdi_handles.h"

namespace stowfold::win32 {
namespace {

constexpr int kPictureGap = 4;

// The frame of a push button in its state, themed when visual styles are
// on; the area inside it is left in `content`.
void DrawFrame(const DRAWITEMSTRUCT& item, bool pushed, bool disabled, RECT& content) {
    RECT frame = item.rcItem;
    // No theme handle comes back when visual styles are off, and the classic frame below is drawn
    // instead.
    if (HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON")) {
        // The order sets the priority: disabled beats pushed, and pushed beats focus.
        const int state = disabled                       ? PBS_DISABLED
                          : pushed                       ? PBS_PRESSED
                          : (item.itemState & ODS_FOCUS) ? PBS_DEFAULTED
                                                         : PBS_NORMAL;
        // Themed buttons can have see-through corners, so the parent's background has to be
        // painted first.
        DrawThemeParentBackground(item.hwndItem, item.hDC, &frame);
        DrawThemeBackground(theme, item.hDC, BP_PUSHBUTTON, state, &frame, nullptr);
        GetThemeBackgroundContentRect(theme, item.hDC, BP_PUSHBUTTON, state, &frame, &content);
        CloseThemeData(theme);
        return;
    }
    DrawFrameControl(item.hDC, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    content = item.rcItem;
    InflateRect(&content, -3, -3);
    // The content moves with the pressed face, taking picture and caption along.
    if (pushed) OffsetRect(&content, 1, 1);
}

}  // namespace

void DrawRunButton(const DRAWITEMSTRUCT& item, HICON picture, HICON disabled_picture,
                   int picture_size) {
    const bool pushed = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    RECT content;
    DrawFrame(item, pushed, disabled, content);

    const int length = GetWindowTextLengthA(item.hwndItem);
    // One byte more than the text, for the terminating zero that GetWindowTextA writes.
    std::string caption(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(item.hwndItem, caption.data(), length + 1);
    caption.resize(static_cast<std::size_t>(length));

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0));
    // Selected before measuring, so that the width matches the text as drawn; the old font returns
    // when the function ends.
    ScopedSelection font_selection(item.hDC, font);
    SIZE text = {};
    GetTextExtentPoint32A(item.hDC, caption.c_str(), length, &text);

    const int total = picture_size + kPictureGap + text.cx;
    // With content from 3 to 72, a 16-pixel picture and text 20 wide, the total is 40, so the
    // picture starts at 17 and the caption at 37.
    const int left = content.left + (content.right - content.left - total) / 2;
    const int middle = (content.top + content.bottom) / 2;
    DrawIconEx(item.hDC, left, middle - picture_size / 2, disabled ? disabled_picture : picture,
               picture_size, picture_size, 0, nullptr, DI_NORMAL);

    RECT text_rect = {left + picture_size + kPictureGap, content.top, content.right,
                      content.bottom};
    // Keeps the text from painting a solid box over the frame.
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextA(item.hDC, caption.c_str(), length, &text_rect,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);

    // Windows sets ODS_NOFOCUSRECT while keyboard cues are hidden, and the focus mark is then left
    // out.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = content;
        InflateRect(&focus, -1, -1);
        DrawFocusRect(item.hDC, &focus);
    }
}

}  // namespace stowfold::win32

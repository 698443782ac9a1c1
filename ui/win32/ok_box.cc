#include "ui/win32/ok_box.h"

#include <algorithm>
#include <array>

#include "ui/win32/gdi_handles.h"

namespace stowfold::win32 {
namespace {

// Sizes at 96 dpi.
constexpr int kMargin = 12;
constexpr int kIconTextGap = 12;
constexpr int kTextButtonGap = 14;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

constexpr int kIconId = 101;
constexpr int kTextId = 102;
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
// How a static control of the text's style draws its text; the text is
// measured the same way.
constexpr DWORD kTextStyle = SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL;
constexpr UINT kTextFormat = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;

struct BoxRequest {
    const std::string& text;
    const BoxLook& look;
    HFONT font;
};

// A dialog template without controls, as its 16-bit words: the style, no
// extended style, no controls, no place or size, no menu, the standard
// dialog class and an empty title. The box makes its controls to fit its text.
struct alignas(DWORD) DialogTemplate {
    std::array<WORD, 12> words;
};

constexpr DialogTemplate kBoxTemplate = {
    {LOWORD(kBoxStyle), HIWORD(kBoxStyle), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

HFONT CreateMessageFont() {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return nullptr;
    }
    return CreateFontIndirectA(&metrics.lfMessageFont);
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The text's size when it is word-wrapped to `most_width`.
SIZE MeasureText(HWND box, const std::string& text, HFONT font, int most_width) {
    RECT rect = {0, 0, most_width, 0};
    HDC dc = GetDC(box);
    {
        const ScopedSelection selection(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
        DrawTextA(dc, text.c_str(), -1, &rect, kTextFormat | DT_CALCRECT);
    }
    ReleaseDC(box, dc);
    return {rect.right, rect.bottom};
}

HWND MakeChild(HWND box, const char* class_name, const char* text, DWORD style, int id,
               const RECT& place, HFONT font) {
    HWND child = CreateWindowExA(0, class_name, text, WS_CHILD | WS_VISIBLE | style, place.left,
                                 place.top, place.right - place.left, place.bottom - place.top, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
    if (font != nullptr) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// Makes the icon, the text and the button, then sizes the box around them
// and centres it on the work area of the screen its owner is on.
void LayOut(HWND box, const BoxRequest& request) {
    SetWindowTextA(box, request.look.caption);
    const int dpi = ScreenDpi();
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); };
    HWND owner = GetWindow(box, GW_OWNER);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(owner != nullptr ? owner : box, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);

    const SIZE text = MeasureText(box, request.text, request.font,
                                  (monitor.rcMonitor.right - monitor.rcMonitor.left) / 2);
    const int margin = scaled(kMargin);
    const int icon_size = GetSystemMetrics(SM_CXICON);
    const int content_height = std::max<int>(icon_size, text.cy);
    const int text_left = margin + icon_size + scaled(kIconTextGap);
    // A text lower than the icon stands level with its middle.
    const int text_top = margin + (content_height - text.cy) / 2;
    const int button_width = scaled(kButtonWidth);
    const int button_height = scaled(kButtonHeight);
    const int client_width = std::max<int>(text_left + text.cx + margin, button_width + 2 * margin);
    const int button_top = margin + content_height + scaled(kTextButtonGap);
    const int button_left = (client_width - button_width) / 2;

    HWND icon = MakeChild(box, "STATIC", nullptr, SS_ICON, kIconId,
                          {margin, margin, margin + icon_size, margin + icon_size}, nullptr);
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, request.look.icon)),
                 0);
    MakeChild(box, "STATIC", request.text.c_str(), kTextStyle, kTextId,
              {text_left, text_top, text_left + text.cx, text_top + text.cy}, request.font);
    HWND ok =
        MakeChild(box, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK,
                  {button_left, button_top, button_left + button_width, button_top + button_height},
                  request.font);
    SendMessageA(box, DM_SETDEFID, IDOK, 0);

    RECT outer = {0, 0, client_width, button_top + button_height + margin};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(box, GWL_EXSTYLE)));
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const RECT& work = monitor.rcWork;
    SetWindowPos(box, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(ok);
}

INT_PTR CALLBACK BoxProcedure(HWND box, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_INITDIALOG:
            LayOut(box, *reinterpret_cast<const BoxRequest*>(l));
            return FALSE;  // the focus is set, on OK
        case WM_COMMAND:
            // OK, Enter, Escape and the close box all close the box.
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
                EndDialog(box, IDOK);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

void ShowOkBox(HWND owner, const std::string& text, const BoxLook& look) {
    const ScopedFont font(CreateMessageFont());
    const BoxRequest request{text, look, font.get()};
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                            reinterpret_cast<LPCDLGTEMPLATEA>(kBoxTemplate.words.data()), owner,
                            BoxProcedure, reinterpret_cast<LPARAM>(&request));
}

}  // namespace stowfold::win32

// The window and its controls as they are made: places, sizes, font,
// border, texts and states; and the program's own message boxes.
#include <gtest/gtest.h>

#include "tests/win32/window_fixture.h"
#include "ui/win32/ok_box.h"

namespace stowfold::testing {
namespace {

// A place as the design gives it, in pixels at 96 dpi; the view scales it for the screen in use.
struct Place {
    int left, top, width, height;
};

// RECT has no == of its own, so places are compared as texts, which also read well in a failure:
// {92, 6, 400, 27} becomes "92,6 308x21".
std::string Describe(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
           std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
}

class WindowLayoutTest : public WindowTest {
  protected:
    std::string Expected(const Place& place) const {
        return Describe(view_->Place(place.left, place.top, place.width, place.height));
    }

    // A place given relative to GroupBox1 (at 0, 62), as it is relative to
    // the group box once both are scaled.
    std::string ExpectedInGroupBox(const Place& place) const {
        // Scaled as a place in the window, then moved up by the group box's scaled top:
        // kChkBoxMaps at 15 is scaled at 77, less the scaled 62. Scaling 15 by itself could round
        // to another pixel.
        RECT rect = view_->Place(place.left, 62 + place.top, place.width, place.height);
        OffsetRect(&rect, 0, -view_->Scaled(62));
        return Describe(rect);
    }

    // The children that are no Control: labels and rules, found by text and style.
    std::vector<HWND> StaticChildren() const {
        // Listed in z-order; LabelsAndRulesStandAtTheirPlaces pairs the list with its table by
        // index and so relies on that order.
        std::vector<HWND> found;
        for (HWND child = GetWindow(view_->window(), GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char class_name[32] = {};
            GetClassNameA(child, class_name, sizeof class_name);
            if (lstrcmpiA(class_name, "Static") == 0) found.push_back(child);
        }
        return found;
    }
};

TEST_F(WindowLayoutTest, ClientAreaIsFixedAndTheBorderHasOnlyTheCloseBox) {
    RECT client;
    GetClientRect(view_->window(), &client);
    EXPECT_EQ(client.right, view_->Scaled(482));
    EXPECT_EQ(client.bottom, view_->Scaled(206));
    const LONG_PTR style = GetWindowLongPtrA(view_->window(), GWL_STYLE);
    // WS_CAPTION is two bits, so the masked style is compared with the whole mask; a test for
    // nonzero would pass with just one of them.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(Text(view_->window()), "Stowfold");
    EXPECT_NE(GetClassLongPtrA(view_->window(), GCLP_HICON), 0u) << "the program's icon";
}

TEST_F(WindowLayoutTest, ControlsStandAtTheirPlaces) {
    const struct {
        Control control;
        Place place;
    } cases[] = {
        {Control::kUTFolder, {92, 6, 308, 21}},
        {Control::kBtnBrowse, {407, 4, 73, 25}},
        {Control::kMemo, {160, 64, 319, 141}},
        {Control::kGroupBox1, {0, 62, 153, 98}},
        {Control::kBtnRun, {32, 180, 75, 25}},
        {Control::kChkBoxSaveSettings, {1, 161, 152, 17}},
        {Control::kBtnAddException, {360, 37, 56, 21}},
        {Control::kBtnRemove, {421, 37, 59, 21}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(PlaceOf(Handle(c.control))), Expected(c.place))
            << "control " << static_cast<int>(c.control);
    }
}

TEST_F(WindowLayoutTest, ComboBoxIsAsHighAsItsFontAllows) {
    const RECT place = PlaceOf(Handle(Control::kComboBoxExceptions));
    const RECT expected = view_->Place(128, 37, 227, 21);
    EXPECT_EQ(place.left, expected.left);
    EXPECT_EQ(place.top, expected.top);
    EXPECT_EQ(place.right, expected.right);
    // A closed combo box is never lower than its font needs: exactly 21
    // pixels at 96 dpi, at least the scaled height at any other.
    if (view_->Scaled(96) == 96) {
        EXPECT_EQ(place.bottom, expected.bottom);
    } else {
        EXPECT_GE(place.bottom, expected.bottom);
    }
}

TEST_F(WindowLayoutTest, KindBoxesStandInTheGroupBox) {
    const struct {
        Control control;
        Place place;
    } cases[] = {
        {Control::kChkBoxMaps, {8, 15, 97, 17}},     {Control::kChkBoxMusic, {8, 31, 97, 17}},
        {Control::kChkBoxSounds, {8, 47, 97, 17}},   {Control::kChkBoxSystem, {8, 64, 97, 17}},
        {Control::kChkBoxTextures, {8, 79, 97, 17}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(PlaceOf(Handle(c.control), Handle(Control::kGroupBox1))),
                  ExpectedInGroupBox(c.place))
            << Text(c.control);
    }
}

TEST_F(WindowLayoutTest, LabelsAndRulesStandAtTheirPlaces) {
    const std::vector<HWND> statics = StaticChildren();
    const struct {
        const char* text;
        Place place;
        DWORD type;
    } expected[] = {
        {"UT System Folder", {3, 9, 84, 13}, SS_LEFT},
        {"Packages - exceptions", {8, 40, 108, 13}, SS_LEFT},
        {"", {4, 32, 474, 3}, SS_OWNERDRAW},
        {"", {4, 60, 474, 2}, SS_OWNERDRAW},
    };
    // Asserted because the loop indexes the table by the number of windows found.
    ASSERT_EQ(statics.size(), std::size(expected));
    for (std::size_t i = 0; i < statics.size(); ++i) {
        EXPECT_EQ(Text(statics[i]), expected[i].text);
        EXPECT_EQ(Describe(PlaceOf(statics[i])), Expected(expected[i].place)) << expected[i].text;
        // SS_LEFT is zero and the static types are numbers, not flags, so the type is compared
        // whole under its mask.
        EXPECT_EQ(GetWindowLongPtrA(statics[i], GWL_STYLE) & SS_TYPEMASK, expected[i].type);
    }
}

TEST_F(WindowLayoutTest, EveryControlUsesMsSansSerifOf8Points) {
    HFONT window_font = nullptr;
    for (HWND child = GetWindow(view_->window(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const auto font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
        // The first child's font becomes the measure for the others. As they must share its
        // handle, describing that one font below is enough.
        if (window_font == nullptr) window_font = font;
        EXPECT_EQ(font, window_font) << Text(child);
    }
    // A negative lfHeight is the height of the characters, without the internal leading. MulDiv
    // rounds to the nearest: 8 * 96 / 72 = 10.67 gives 11, and 144 in place of 96 gives 16.
    LOGFONTA description = {};
    ASSERT_TRUE(GetObjectA(window_font, sizeof description, &description));
    EXPECT_STREQ(description.lfFaceName, "MS Sans Serif");
    // 8 points: 11 pixels at 96 dpi.
    EXPECT_EQ(description.lfHeight, -MulDiv(8, view_->Scaled(96), 72));
}

TEST_F(WindowLayoutTest, ControlsHoldTheirDesignedTextsAndStates) {
    const struct {
        Control control;
        const char* text;
    } texts[] = {
        {Control::kUTFolder, "c:\\UnrealTournament"},
        {Control::kBtnBrowse, "Browse"},
        {Control::kMemo, ""},
        {Control::kGroupBox1, "Files to process"},
        {Control::kChkBoxMaps, "Maps (.unr)"},
        {Control::kChkBoxTextures, "Textures (.utx)"},
        {Control::kChkBoxSounds, "Sounds (.uax)"},
        {Control::kChkBoxMusic, "Music (.umx)"},
        {Control::kChkBoxSystem, "System files (.u)"},
        {Control::kBtnRun, "Run"},
        {Control::kChkBoxSaveSettings, "Save settings as default"},
        {Control::kComboBoxExceptions, ""},
        {Control::kBtnAddException, "Add"},
        {Control::kBtnRemove, "Remove"},
    };
    for (const auto& t : texts) EXPECT_EQ(Text(t.control), t.text);
    for (Control box : {Control::kChkBoxMaps, Control::kChkBoxTextures, Control::kChkBoxSounds,
                        Control::kChkBoxMusic, Control::kChkBoxSystem}) {
        EXPECT_TRUE(view_->IsChecked(box)) << Text(box);
    }
    EXPECT_FALSE(view_->IsChecked(Control::kChkBoxSaveSettings));
    EXPECT_TRUE(ListEntries().empty());

    const LONG_PTR memo = GetWindowLongPtrA(Handle(Control::kMemo), GWL_STYLE);
    EXPECT_EQ(memo & (ES_MULTILINE | ES_READONLY | WS_HSCROLL | WS_VSCROLL),
              ES_MULTILINE | ES_READONLY | WS_HSCROLL | WS_VSCROLL);
    const LONG_PTR combo = GetWindowLongPtrA(Handle(Control::kComboBoxExceptions), GWL_STYLE);
    // CBS_DROPDOWNLIST holds the bit of CBS_DROPDOWN and that of CBS_SIMPLE, so both are masked
    // and just CBS_DROPDOWN may remain: a box with an edit field to type in.
    EXPECT_EQ(combo & (CBS_DROPDOWN | CBS_DROPDOWNLIST), CBS_DROPDOWN);
    EXPECT_EQ(combo & CBS_SORT, 0) << "the form keeps the order, by the locale's rules";
}

TEST_F(WindowLayoutTest, TextsHaveNoLengthLimit) {
    // Goes in through the control and comes back through the view's own readers, so a smaller
    // fixed buffer or a signed 16-bit length (at most 32767) on the way would show as a different
    // text.
    const std::string long_text(40000, 'x');
    Type(Control::kUTFolder, long_text);
    EXPECT_EQ(view_->FolderText(), long_text);
    Type(Control::kComboBoxExceptions, long_text);
    EXPECT_EQ(view_->ExceptionEditText(), long_text);
}

TEST_F(WindowLayoutTest, ShownWindowIsCentredOnTheDesktop) {
    view_->ShowCentred(SW_SHOWNOACTIVATE);
    RECT rect;
    GetWindowRect(view_->window(), &rect);
    // The centres may differ by one pixel because the halves are cut: edges 716 and 1203 give 959
    // where a screen 1920 wide gives 960. The whole primary screen counts here, taskbar included,
    // unlike for the boxes.
    EXPECT_NEAR((rect.left + rect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
}

// The work area of the screen, where the boxes are centred.
RECT WorkArea() {
    // The primary monitor's area without the taskbar; its left and top need not be 0.
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Each round opens the real box on this thread while a watcher on another reads and closes it. The
// cases cover a text that must wrap, an empty one and one with "&" and "%", and both closing keys,
// Enter and Escape.
TEST_F(WindowLayoutTest, BoxShowsItsIconAndTextWithOneOkCentredBelowInTheMiddleOfTheScreen) {
    std::string long_text;
    // 39 characters 40 times make 1560: too long for one line of half a screen, yet within the
    // 4096 bytes that InspectBox has for a text.
    for (int i = 0; i < 40; ++i) long_text += "Failed to set data for 'ExceptionsStr' ";
    const struct {
        win32::BoxLook look;
        std::string text;
        WPARAM closing_key;
    } cases[] = {
        {win32::LookOf(MessageKind::kWarning), "Done. Some Errors encountered. See Log for Errors",
         VK_RETURN},
        {win32::LookOf(MessageKind::kInformation), "Completed successfully", VK_ESCAPE},
        {win32::LookOf(MessageKind::kError), "Job could not be started. See Log for Errors.",
         VK_RETURN},
        {win32::TopLevelErrorLook(), long_text, VK_ESCAPE},
        {win32::TopLevelErrorLook(), "", VK_RETURN},
        {win32::TopLevelErrorLook(), "&Maps: 100% done", VK_RETURN},
    };
    const RECT work = WorkArea();
    const int half_screen = GetSystemMetrics(SM_CXSCREEN) / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Filled by the watcher's thread. The inner block ends the watcher, which joins that
        // thread, before the checks read it.
        BoxWindow seen;
        {
            DialogWatcher watcher(c.look.caption, [&](HWND box) {
                seen = InspectBox(box);
                PressOnBox(box, c.closing_key);
            });
            win32::ShowOkBox(view_->window(), c.text, c.look);
            ASSERT_TRUE(watcher.found());
        }
        EXPECT_EQ(seen.caption, c.look.caption);
        // Must come back as it went in: "&Maps: 100% done" would differ if the text were used as a
        // format or its "&" were doubled.
        EXPECT_EQ(seen.text, c.text);
        // LoadIconA with a null instance gives the shared system icon, the same handle at each
        // call, so handles can be compared.
        EXPECT_EQ(seen.icon, LoadIconA(nullptr, c.look.icon));
        EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(seen.ok_is_default);
        EXPECT_LE(seen.text_place.right - seen.text_place.left, half_screen);
        EXPECT_LE(seen.text_place.right, seen.client.right);
        EXPECT_GE(seen.text_place.left, seen.icon_place.right) << "the text beside the icon";
        EXPECT_GE(seen.ok_place.top, seen.text_place.bottom) << "OK below the text";
        EXPECT_GE(seen.ok_place.top, seen.icon_place.bottom);
        EXPECT_LE(seen.ok_place.bottom, seen.client.bottom);
        // Left plus right is twice the middle, which avoids halving: a 75 pixel button at 112 in a
        // client area 300 wide gives 299 against 300, within the 1 allowed.
        EXPECT_NEAR(seen.ok_place.left + seen.ok_place.right, seen.client.right, 1) << "OK centred";
        EXPECT_NEAR(seen.on_screen.left + seen.on_screen.right, work.left + work.right, 1);
        EXPECT_NEAR(seen.on_screen.top + seen.on_screen.bottom, work.top + work.bottom, 1);
    }
}

}  // namespace
}  // namespace stowfold::testing

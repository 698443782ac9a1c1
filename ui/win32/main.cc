/*
 * Starts the program: it registers the common controls, ties the view to the form, then runs the
 * message loop, whose result is the exit code.
 */
#include <windows.h>

#include <commctrl.h>

#include "platform/errors.h"
#include "platform/platform.h"
#include "ui/main_form.h"
#include "ui/win32/ok_box.h"
#include "ui/win32/win32_main_view.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    using namespace stowfold;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        Platform platform = MakeHostPlatform();
        win32::Win32MainView view(instance);
        TMainForm form(view, *platform.file_system, *platform.locale, *platform.settings,
                       platform.journals.get());
        // The view and the form refer to each other, so the form is handed over once both exist.
        view.SetForm(&form);
        form.FormCreate();
        view.ShowCentred(show_command);
        return view.RunMessageLoop();
    } catch (const Error& error) {
        // The view is already destroyed here, so the box has no owner.
        win32::ShowOkBox(nullptr, TopLevelErrorText(error.what()), win32::TopLevelErrorLook());
        return 1;
    }
}

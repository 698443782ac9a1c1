/*
 * Prepares call lists for comparison with what the recording view noted: one function strips the
 * reads, the other spells out the switching of the controls.
 */
#include "tests/ui/form_fixture.h"

namespace stowfold::testing {

std::vector<std::string> Effects(const std::vector<std::string>& calls) {
    std::vector<std::string> effects;
    for (const std::string& call : calls) {
        // rfind with position 0 is a prefix test, needed because the control's name follows
        // "IsChecked ".
        const bool read =
            call == "FolderText" || call == "ExceptionEditText" || call.rfind("IsChecked ", 0) == 0;
        if (!read) effects.push_back(call);
    }
    return effects;
}

std::vector<std::string> BusyControlCalls(bool enabled) {
    std::vector<std::string> calls;
    // The order matters, as tests compare whole call lists. False gives the calls that start the
    // busy state, true those that end it.
    for (const char* name : {"BtnRun", "BtnBrowse", "ChkBoxMaps", "ChkBoxMusic", "ChkBoxSounds",
                             "ChkBoxSystem", "ChkBoxTextures", "ChkBoxSaveSettings", "UTFolder"}) {
        calls.push_back(std::string("SetEnabled ") + name + (enabled ? " 1" : " 0"));
    }
    return calls;
}

}  // namespace stowfold::testing

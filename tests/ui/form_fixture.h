#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/recording_view.h"
#include "ui/main_form.h"

namespace stowfold::testing {

// A form over a recording view, the host's file system, locale and settings
// store, with a sample game in a temporary folder and the store emptied.
class FormTest : public ::testing::Test {
  protected:
    FormTest() : game_(temp_.path()), platform_(MakeHostPlatform()) {}

    // The form, made on first use; not yet created (no FormCreate).
    TMainForm& form() {
        if (!form_) {
            form_ = std::make_unique<TMainForm>(view_, *platform_.file_system, *platform_.locale,
                                                *platform_.settings);
        }
        return *form_;
    }

    // The form started as the window starts, with the folder text set to
    // the sample game and the calls so far forgotten.
    TMainForm& StartedForm() {
        form().FormCreate();
        view_.SetFolderText(game_.FolderText());
        view_.Forget();
        return *form_;
    }

    // A store that holds all seven values: nothing is saved by a run unless
    // the list changed or the save box is checked.
    void StoreAllValues(const std::string& exceptions_str = "") {
        store_.Write(StoredValues(true, "c:\\UnrealTournament", exceptions_str));
    }

    TempDir temp_;
    ScopedUserStore store_;
    SampleGame game_;
    Platform platform_;
    RecordingView view_;
    std::unique_ptr<TMainForm> form_;
};

// The calls that change the window, without the reads of its values.
std::vector<std::string> Effects(const std::vector<std::string>& calls);

// The nine "SetEnabled <control> <0|1>" calls of the busy state, in order.
std::vector<std::string> BusyControlCalls(bool enabled);

}  // namespace stowfold::testing

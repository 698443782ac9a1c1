#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/ui/form_fixture.h"
#include "ui/browse_folder.h"

namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;

TEST(FolderTextOfChosenFileTest, KeepsTheSystemFolderInTheCaseOfThePath) {
    const std::string x29(29, 'x');
    struct Case {
        char separator;
        std::string chosen;
        std::string folder_text;
    };
    const Case cases[] = {
        // The executable itself: the System folder that holds it.
        {'\\', "c:\\UnrealTournament\\System\\UnrealTournament.exe",
         "c:\\UnrealTournament\\System"},
        {'\\', "C:\\GAMES\\UT\\SYSTEM\\UNREALTOURNAMENT.EXE", "C:\\GAMES\\UT\\SYSTEM"},
        {'/', "/home/me/ut/SyStEm/unrealTournament.Exe", "/home/me/ut/SyStEm"},
        {'/', "/System/UnrealTournament.exe", "/System"},
        // At most 50 characters go from the separator after "System" on.
        {'\\', "c:\\UT\\System\\UnrealTournament.exe" + x29, "c:\\UT\\System"},
        {'\\', "c:\\UT\\System\\UnrealTournament.exe" + x29 + "KEPT", "c:\\UT\\SystemKEPT"},
        // The first occurrence counts.
        {'/', "/a/system/unrealtournament.exe/system/unrealtournament.exe", "/a/system"},
        // The other host's separator is not the pattern's.
        {'/', "c:\\UT\\System\\UnrealTournament.exe", ""},
        // Without the pattern: the folder that holds the chosen file.
        {'/', "/opt/ut/Binaries/UnrealTournament.exe", "/opt/ut/Binaries"},
        {'\\', "d:\\UnrealTournament.exe", "d:"},
        {'/', "/ut/System/UnrealTournament.exe.bak", "/ut/System"},
        {'/', "UnrealTournament.exe", ""},
    };
    const auto locale = MakeHostLocale();
    for (const Case& c : cases) {
        EXPECT_EQ(FolderTextOfChosenFile(c.chosen, c.separator, *locale), c.folder_text)
            << "chosen: " << c.chosen;
    }
}

class BrowseTest : public FormTest {
  protected:
    // An absolute path of the host made of these names.
    std::string HostPath(std::initializer_list<const char*> names) const {
        std::string path;
        for (const char* name : names)
            path += platform_.file_system->Separator() + std::string(name);
        return path;
    }
};

TEST_F(BrowseTest, ACancelledDialogChangesNothing) {
    TMainForm& form = StartedForm();
    view_.QueueDialogAnswer(std::nullopt);

    form.BtnBrowseClick();

    EXPECT_EQ(Effects(view_.calls()),
              std::vector<std::string>({"ChooseExecutable UnrealTournament.exe"}));
    EXPECT_EQ(view_.FolderText(), game_.FolderText());
}

TEST_F(BrowseTest, TheNextDialogProposesTheFileChosenBefore) {
    TMainForm& form = StartedForm();
    const std::string executable = HostPath({"games", "UT", "System", "UnrealTournament.exe"});
    const std::string elsewhere = HostPath({"other", "Binaries", "UnrealTournament.exe"});
    view_.QueueDialogAnswer(executable);
    view_.QueueDialogAnswer(std::nullopt);
    view_.QueueDialogAnswer(elsewhere);
    view_.QueueDialogAnswer(std::nullopt);

    form.BtnBrowseClick();
    EXPECT_EQ(view_.FolderText(), HostPath({"games", "UT", "System"}));
    form.BtnBrowseClick();
    EXPECT_EQ(view_.FolderText(), HostPath({"games", "UT", "System"}));
    form.BtnBrowseClick();
    EXPECT_EQ(view_.FolderText(), HostPath({"other", "Binaries"}));
    form.BtnBrowseClick();

    EXPECT_THAT(view_.proposed_files(),
                ElementsAre("UnrealTournament.exe", executable, executable, elsewhere));
}

}  // namespace
}  // namespace stowfold::testing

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
    std::string Separator() const { return std::string(1, platform_.file_system->Separator()); }
};

TEST_F(BrowseTest, ACancelledDialogChangesNothing) {
    TMainForm& form = StartedForm();
    view_.QueueDialogAnswer(std::nullopt);

    form.BtnBrowseClick();

    EXPECT_EQ(Effects(view_.calls()),
              std::vector<std::string>({"ChooseExecutable " + game_.FolderText() + Separator() +
                                        "UnrealTournament.exe"}));
    EXPECT_EQ(view_.FolderText(), game_.FolderText());
}

// The dialog opens in the folder that the folder text names, when there is
// one; otherwise where it would without it.
TEST_F(BrowseTest, TheDialogOpensInTheFolderThatTheTextNames) {
    WriteFileBytes(temp_.path() / "UT" / "System" / "Botpack.u", "x");
    const std::string system = game_.FolderText();
    const struct {
        std::string folder_text;
        std::string proposed;
    } cases[] = {
        {system, system + Separator() + "UnrealTournament.exe"},
        {system + Separator(), system + Separator() + "UnrealTournament.exe"},
        {system + Separator() + "Missing", "UnrealTournament.exe"},
        {system + Separator() + "Botpack.u", "UnrealTournament.exe"},
        {"", "UnrealTournament.exe"},
    };
    TMainForm& form = StartedForm();
    for (const auto& c : cases) {
        view_.SetFolderText(c.folder_text);
        view_.QueueDialogAnswer(std::nullopt);
        form.BtnBrowseClick();
    }
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.proposed);
    EXPECT_EQ(view_.proposed_files(), expected);
}

TEST_F(BrowseTest, TheNextDialogProposesTheFileChosenBefore) {
    TMainForm& form = StartedForm();
    // Folders that do not exist on this disk: the proposal is the file itself.
    view_.SetFolderText(HostPath({"nowhere", "System"}));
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

// A folder typed after a choice wins over the folder of that choice; the
// name of the file chosen stays, in its case.
TEST_F(BrowseTest, AFolderTypedAfterAChoiceIsWhereTheNextDialogOpens) {
    TMainForm& form = StartedForm();
    view_.QueueDialogAnswer(HostPath({"games", "UT", "SYSTEM", "UNREALTOURNAMENT.EXE"}));
    view_.QueueDialogAnswer(std::nullopt);

    form.BtnBrowseClick();
    view_.SetFolderText(game_.FolderText());
    form.BtnBrowseClick();

    ASSERT_EQ(view_.proposed_files().size(), 2u);
    EXPECT_EQ(view_.proposed_files()[1], game_.FolderText() + Separator() + "UNREALTOURNAMENT.EXE");
}

}  // namespace
}  // namespace stowfold::testing

/*
 * Tests the sweep's command line at two levels. ParseSweepArguments is called directly and its
 * result is turned into a short text by Described, while the remaining tests run the program
 * through Sweep and look at its exit status, its output and what it left behind. Those tests set
 * up the stored values or the game's index and cache first, because a wrongly accepted option
 * shows only as a moved package or a changed store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/arguments.h"
#include "tests/cli/cli_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using SweepOptionsTest = CliTest;

// Runs every refused command line and checks the files and the store once, after the last. A
// change made by one case therefore still shows there, but without naming the case.
TEST_F(SweepOptionsTest, BadUsageEndsWithStatus64AndTheUsage) {
    // The list mixes stray arguments, unknown names, missing or unwanted values, repeated options
    // and modes that exclude each other. A value is refused even when only its last part is empty,
    // as in "maps,".
    const std::vector<std::vector<std::string>> cases = {
        {"first", "second"},
        {"--bogus"},
        {"--only", "maps,bogus"},
        {"--only", ""},
        {"--only", "maps,"},
        {"--only="},
        {"--only=maps,"},
        {"--only=maps", "--only", "music"},
        {"--save=yes"},
        {"--dry-run=1"},
        {"--help=x"},
        {"--bogus=x"},
        {"--", "a", "b"},
        {"--undo", "--except=A.u"},
        {"--only"},
        {"--except"},
        {"--remove"},
        {"--only", "maps", "--only", "music"},
        {"--list-exceptions", "x"},
        {"--check-packages", "--list-exceptions"},
        {"--save", "--help"},
        {"--version", "--version"},
        {"--dry-run", "--save"},
        {"--undo", "--dry-run"},
        {"--undo", "--save"},
        {"--undo", "--only", "maps"},
        {"--undo", "--except", "A.u"},
        {"--undo", "--remove", "A.u"},
        {"--undo", "--check-packages"},
        {"--no-check-packages", "--undo"},
        {"--undo", "--list-exceptions"},
        {"--dry-run", "--list-exceptions"},
    };
    // An unsorted list: any save would write it back sorted.
    StoreAllValues("b.u/A.u");
    // Gives a run something to move. If a case were accepted and run on this folder, K1.uxx would
    // leave the cache and the check after the loop would fail.
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    const std::vector<StoredValue> store_before = store_.Read();
    for (const std::vector<std::string>& arguments : cases) {
        std::vector<std::string> with_folder = {game_.FolderText()};
        // The folder goes in front of the case's arguments. Put behind them, it would become the
        // missing value of a final "--only", "--except" or "--remove", and the case would no
        // longer test a missing value.
        with_folder.insert(with_folder.end(), arguments.begin(), arguments.end());
        for (const auto& args : {arguments, with_folder}) {
            SCOPED_TRACE(::testing::PrintToString(args));
            const ProcessResult run = Sweep(args);
            EXPECT_EQ(run.exit_status, 64);
            EXPECT_EQ(run.out, "");
            EXPECT_THAT(run.err, StartsWith("stowfold-sweep: "));
            EXPECT_THAT(run.err, HasSubstr("Usage: stowfold-sweep"));
        }
    }
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
    EXPECT_EQ(store_.Read(), store_before);
}

// What the parser made of a command line, in a few words.
std::string Described(const SweepArguments& parsed) {
    // Indexed by the number of the mode, so the words must stand in the order of its enumerators.
    // A new or moved enumerator would give a wrong word here or read past the array, not a compile
    // error.
    static constexpr const char* kModes[] = {"run",  "dry-run", "undo",
                                             "list", "help",    "version"};
    std::string text = kModes[static_cast<int>(parsed.mode)];
    // Prints one digit for each kind in the order of kAllKinds, which the cases below show as
    // maps, music, sounds, system, textures: "maps,music" gives 11000 and "System" gives 00010.
    // Without a selection nothing is added, so "none given" and "none chosen" read differently.
    if (parsed.only) {
        text += " only=";
        for (PackageKind kind : kAllKinds) text += (*parsed.only)[IndexOf(kind)] ? '1' : '0';
    }
    // Edits keep their order from the command line. An empty name leaves the bare sign, so
    // "--except=" followed by "--remove=x=y" reads "run + -x=y".
    for (const ListEdit& edit : parsed.list_edits) {
        text += edit.action == ListEdit::Action::kAdd ? " +" : " -";
        text += edit.name;
    }
    if (parsed.save) text += " save";
    // The option has three states: not given adds nothing, otherwise the contained bool picks the
    // word.
    if (parsed.check_packages) text += *parsed.check_packages ? " check" : " no-check";
    if (parsed.folder_text) text += " folder=" + *parsed.folder_text;
    return text;
}

// A value after "=" or as the next argument, kinds in any case, and "--"
// before a folder that starts with "-".
TEST(SweepArgumentsTest, ValuesKindsAndFoldersInEveryAcceptedForm) {
    // The expected text follows the fixed order of Described, not that of the command line:
    // "--no-check-packages --check-packages --save" reads "run save check". The same case shows
    // that the later of the two check options wins.
    const struct {
        std::vector<std::string> arguments;
        std::string parsed;
    } cases[] = {
        {{"--only", "maps,music"}, "run only=11000"},
        {{"--only=maps,music"}, "run only=11000"},
        {{"--only=MAPS,Textures"}, "run only=10001"},
        {{"--only", "System"}, "run only=00010"},
        {{"--only=sounds", "/game/System"}, "run only=00100 folder=/game/System"},
        {{"--except=A.u", "--remove", "B.u", "--except", "C=D.u"}, "run +A.u -B.u +C=D.u"},
        {{"--except=", "--remove=x=y"}, "run + -x=y"},
        {{"--except", "-odd.u"}, "run +-odd.u"},
        {{"--", "-game"}, "run folder=-game"},
        {{"--save", "--", "--only"}, "run save folder=--only"},
        {{"--dry-run", "--only=MUSIC", "--", "-g"}, "dry-run only=01000 folder=-g"},
        {{"--check-packages", "--dry-run", "--no-check-packages"}, "dry-run no-check"},
        {{"--no-check-packages", "--check-packages", "--save"}, "run save check"},
        {{"--undo", "--", "--"}, "undo folder=--"},
        {{"-"}, "run folder=-"},
        {{"--help"}, "help"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        const auto parsed = ParseSweepArguments(test.arguments);
        // Stops before std::get below could throw on the wrong alternative. The streamed problem
        // text is evaluated only when the assertion fails, so reading UsageError there does not
        // throw for a good parse.
        ASSERT_TRUE(std::holds_alternative<SweepArguments>(parsed))
            << std::get<UsageError>(parsed).problem;
        EXPECT_EQ(Described(std::get<SweepArguments>(parsed)), test.parsed);
    }
}

TEST_F(SweepOptionsTest, HelpAndVersionPrintAndRunNothing) {
    ProcessResult run = Sweep({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.out, StartsWith("Usage: stowfold-sweep"));
    EXPECT_EQ(run.err, "");

    run = Sweep({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    // The version macro is joined to its neighbours as adjacent string literals, so it must itself
    // expand to a string literal.
    EXPECT_EQ(run.out, "stowfold-sweep " STOWFOLD_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

// K1 is a map, a kind not named, so its package and its index line must both stay. K2 and K3 are
// moved and their lines disappear from the index.
TEST_F(SweepOptionsTest, OnlySelectsExactlyTheKindsNamed) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr", "K2=Sky.utx", "K3=Song.umx"});
    for (const char* key : {"K1", "K2", "K3"}) game_.AddCachedPackage(key);

    const ProcessResult run = Sweep({"--only=Textures,MUSIC", "--", game_.FolderText()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
    EXPECT_TRUE(game_.Holds("Textures/Sky.utx"));
    EXPECT_TRUE(game_.Holds("Music/Song.umx"));
    EXPECT_EQ(game_.ReadIndex(), IndexBytes({"K1=DM-A.unr"}));
}

// Each --except is Add and each --remove is Remove, in the order given; the
// changed list is saved by the run and loaded by --list-exceptions.
TEST_F(SweepOptionsTest, ListEditsApplyInTheirOrderAndAreSaved) {
    StoreAllValues("Bar.u/DM-A.unr");
    game_.WriteIndex({"K1=DM-A.unr", "K2=Sky.utx"});
    game_.AddCachedPackage("K1");
    game_.AddCachedPackage("K2");

    // Starting from Bar.u and DM-A.unr, Foo.u comes in and goes again, Bar.u goes and returns as
    // BAR.U, DM-A.unr goes and sky.UTX comes in. Names match in any case, and the spelling of the
    // last addition is kept. Applying all additions before the removals would lose BAR.U.
    const ProcessResult run =
        Sweep({"--except", "Foo.u", "--remove", "FOO.U", "--remove", "bar.u", "--except", "BAR.U",
               "--remove", "dm-a.UNR", "--except", "sky.UTX", game_.FolderText()});

    EXPECT_EQ(run.exit_status, 0);
    // DM-A.unr is no longer an exception and is moved, while sky.UTX now holds back Sky.utx. The
    // run therefore uses the edited list, not the stored one.
    EXPECT_TRUE(game_.Holds("Maps/DM-A.unr"));
    EXPECT_TRUE(game_.Holds("Cache/K2.uxx"));
    // A second start has only the store to learn the list from, so this output proves that the
    // edits were saved.
    const ProcessResult list = Sweep({"--list-exceptions"});
    EXPECT_EQ(list.exit_status, 0);
    EXPECT_EQ(list.out, "BAR.U\nsky.UTX\n");
    EXPECT_EQ(list.err, "");
}

TEST_F(SweepOptionsTest, SaveWritesTheChoicesAndWithoutItTheyStayUnsaved) {
    // An unsorted list: any save would write it back sorted.
    StoreAllValues("b.u/A.u");
    // With no entries there is nothing to move, so the two runs can differ only in what they do to
    // the store.
    game_.WriteIndex({});
    const std::vector<StoredValue> store_before = store_.Read();

    ProcessResult run = Sweep({"--only", "maps", game_.FolderText()});
    ASSERT_EQ(run.exit_status, 0);
    // The values were all present before, so this is not a first start and nothing is saved
    // unasked.
    EXPECT_EQ(store_.Read(), store_before);

    run = Sweep({"--only", "maps", "--save", game_.FolderText()});
    ASSERT_EQ(run.exit_status, 0);
    const std::vector<StoredValue> store = store_.Read();
    EXPECT_THAT(store, Contains(DwordValue("CopyMaps", 1)));
    EXPECT_THAT(store, Contains(DwordValue("CopyTextures", 0)));
    EXPECT_THAT(store, Contains(StringValue("UTDir", game_.folder().string())));
    // Looks through the data of every stored value, so the text may not remain under any name, not
    // only under UTDir.
    EXPECT_THAT(store, Each(Field(&StoredValue::data, Not(HasSubstr("UnrealTournament")))));
}

TEST_F(SweepOptionsTest, ListExceptionsPrintsTheLoadedListAndRunsNothing) {
    store_.Write(StoredValues(true, game_.folder().string(), "b.u/A.u//c.u"));
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");

    const ProcessResult run = Sweep({"--list-exceptions"});

    EXPECT_EQ(run.exit_status, 0);
    // The stored text splits at "/" into b.u, A.u, an empty name and c.u. Sorted, the empty name
    // comes first and prints as the blank line at the top.
    EXPECT_EQ(run.out, "\nA.u\nb.u\nc.u\n");
    EXPECT_EQ(run.err, "");
    // The stored folder is the sample game, so a run started by mistake would have found K1 and
    // moved it.
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
    EXPECT_EQ(game_.ReadIndex(), IndexBytes({"K1=DM-A.unr"}));
}

}  // namespace
}  // namespace stowfold::testing

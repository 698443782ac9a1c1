/*
 * Drives the form's Add and Remove buttons and checks that the list on screen, the form's own list
 * and the changed flag stay in step. A table of cases feeds one parameterized test: each case
 * loads a stored list, replays its clicks and compares the outcome. A separate test makes the view
 * refuse an insert, to show that neither list nor flag moves then.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/ui/form_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Click {
    enum { kAdd, kRemove } button;
    std::string edit_text;
};

// One scenario. The name also becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct EditCase {
    const char* name;
    std::string stored_list;  // ExceptionsStr at start
    std::vector<Click> clicks;
    std::vector<std::string> list_after;
    // The flag after the last click: one effective click sets it, and a later click without effect
    // does not clear it.
    bool changed;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.name; }

class ExceptionEditTest : public FormTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ExceptionEditTest, EditsTheListAndItsFlag) {
    const EditCase& c = GetParam();
    // Must come before StartedForm, whose FormCreate reads the store.
    StoreAllValues(c.stored_list);
    TMainForm& form = StartedForm();

    for (const Click& click : c.clicks) {
        view_.SetExceptionEditText(click.edit_text);
        if (click.button == Click::kAdd) {
            form.BtnAddExceptionClick();
        } else {
            form.BtnRemoveClick();
        }
    }

    // The view's list and the form's are separate copies, so both are compared.
    EXPECT_EQ(view_.list(), c.list_after);
    EXPECT_EQ(form.exceptions().names(), c.list_after);
    EXPECT_EQ(form.flags().exceptions_changed, c.changed);
    EXPECT_THAT(view_.error_boxes(), IsEmpty());
}

// Names match without regard to case, accented letters included, but blanks count. An empty stored
// text loads no entry at all, while "/a.u" loads an empty name and "a.u". Where two stored names
// differ only in case, as in "foo.u/FOO.U", both are loaded and a remove takes just the first.
const EditCase kEditCases[] = {
    {"AddKeepsTheTypedCaseAtItsSortedPlace",
     "a.u/c.u",
     {{Click::kAdd, "B.u"}},
     {"a.u", "B.u", "c.u"},
     true},
    {"AddOfACaseOnlyDuplicateAddsNothing",
     "DM-Foo.unr",
     {{Click::kAdd, "dm-foo.UNR"}},
     {"DM-Foo.unr"},
     false},
    {"AddOfAnAccentedCaseDuplicateAddsNothing",
     "",
     {{Click::kAdd, "\xC9t\xE9.u"}, {Click::kAdd, "\xE9T\xC9.U"}},
     {"\xC9t\xE9.u"},
     true},
    {"AddTwiceAddsOnce", "", {{Click::kAdd, "x.u"}, {Click::kAdd, "x.u"}}, {"x.u"}, true},
    {"AddOfTheEmptyTextAddsOneEmptyEntry",
     "a.u",
     {{Click::kAdd, ""}, {Click::kAdd, ""}},
     {"", "a.u"},
     true},
    {"ABlankMakesADifferentName",
     "Foo.u",
     {{Click::kAdd, " Foo.u"}, {Click::kRemove, "Foo.u "}},
     {" Foo.u", "Foo.u"},
     true},
    {"RemoveDeletesTheFirstOfTwoCaseVariants",
     "foo.u/FOO.U",
     {{Click::kRemove, "Foo.U"}},
     {"FOO.U"},
     true},
    {"RemoveOfAnAbsentNameKeepsTheFlag", "a.u", {{Click::kRemove, "b.u"}}, {"a.u"}, false},
    {"RemoveOfTheEmptyTextRemovesTheEmptyEntry", "/a.u", {{Click::kRemove, ""}}, {"a.u"}, true},
    {"RemoveThenAddPutsTheNameBackInTheEditTextsCase",
     "Foo.u",
     {{Click::kRemove, "FOO.U"}, {Click::kAdd, "FOO.U"}},
     {"FOO.U"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExceptionEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

using RefusedInsertTest = FormTest;

TEST_F(RefusedInsertTest, AListThatRefusesAnEntryKeepsItsEntriesAndFlag) {
    StoreAllValues("a.u");
    TMainForm& form = StartedForm();
    // Set only after the start, so that the load of "a.u" still gets through.
    view_.RefuseInserts(true);
    view_.SetExceptionEditText("b.u");

    form.BtnAddExceptionClick();

    EXPECT_THAT(view_.error_boxes(), ElementsAre("Unable to insert a line."));
    EXPECT_THAT(view_.list(), ElementsAre("a.u"));
    EXPECT_THAT(form.exceptions().names(), ElementsAre("a.u"));
    EXPECT_FALSE(form.flags().exceptions_changed);
}

}  // namespace
}  // namespace stowfold::testing

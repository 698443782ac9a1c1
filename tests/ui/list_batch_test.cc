// The names that a load or a run's duplicate pass puts on the exception
// list reach the view as one list update, each where the sorted list has it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/form_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;

using ListBatchTest = FormTest;

std::vector<std::string> ListCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> list_calls;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(list_calls),
                 [](const std::string& call) { return call.starts_with("InsertList"); });
    return list_calls;
}

TEST_F(ListBatchTest, TheLoadedListArrivesInOneUpdate) {
    StoreAllValues("b.u/A.u/c.u");
    form().FormCreate();

    EXPECT_THAT(ListCalls(view_.calls()), ElementsAre("InsertListEntries 0 A.u 1 b.u 2 c.u"));
    EXPECT_THAT(view_.list(), ElementsAre("A.u", "b.u", "c.u"));
}

TEST_F(ListBatchTest, TheRunsRepeatedNamesArriveInOneUpdateAroundTheHeldOnes) {
    StoreAllValues("Held.u/m.utx");
    game_.WriteIndex({"K1=Zed.unr", "K2=Apple.umx", "K3=zed.UNR", "K4=held.U", "K5=Held.u",
                      "K6=apple.umx", "K7=ZED.unr", "K8=only.utx"});
    TMainForm& form = StartedForm();

    form.BtnRunClick();

    // Lower-cased, once each, in the list's order.
    EXPECT_THAT(ListCalls(view_.calls()), ElementsAre("InsertListEntries 0 apple.umx 3 zed.unr"));
    EXPECT_THAT(view_.list(), ElementsAre("apple.umx", "Held.u", "m.utx", "zed.unr"));
    EXPECT_EQ(form.exceptions().names(), view_.list());
    // The run's save step stored the list and cleared the flag.
    EXPECT_FALSE(form.flags().exceptions_changed);
}

TEST_F(ListBatchTest, ARefusedUpdateEndsTheRunBeforeTheSecondPass) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr", "K2=dm-a.unr"});
    game_.AddCachedPackage("K1");
    TMainForm& form = StartedForm();
    view_.RefuseInserts(true);

    form.BtnRunClick();

    EXPECT_THAT(view_.error_boxes(), ElementsAre("Unable to insert a line."));
    EXPECT_EQ(form.exceptions().size(), 0u);
    EXPECT_FALSE(form.flags().exceptions_changed);
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
    EXPECT_EQ(view_.log(), (std::vector<std::string>{"------------------"}));
}

}  // namespace
}  // namespace stowfold::testing

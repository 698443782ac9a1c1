#include "core/line_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace stowfold {
namespace {

std::string LineOf(int number) {
    std::string line = "K";
    line += std::to_string(number);
    line += "=Name.unr";
    return line;
}

// Steps come back in the order they were noted, however many; a line
// that differs finds nothing and leaves the lines after it in step, and the
// plan ends with its last line.
TEST(LinePlanTest, GivesEachLineItsStepInOrderUnlessTheLineDiffers) {
    constexpr int kLines = 50'000;
    LinePlan plan;
    for (int i = 0; i < kLines; ++i) {
        if (i % 3 == 0) {
            plan.Note(LineOf(i), LinePlan::Step::kMove, kAllKinds[i % kKindCount]);
        } else {
            plan.Note(LineOf(i), i % 3 == 1 ? LinePlan::Step::kKeep : LinePlan::Step::kDrop);
        }
    }
    for (int i = 0; i < kLines; ++i) {
        if (i % 1000 == 7) {
            EXPECT_FALSE(plan.Next(LineOf(i) + " ")) << i;
            continue;
        }
        const std::optional<LinePlan::Planned> planned = plan.Next(LineOf(i));
        ASSERT_TRUE(planned) << i;
        const LinePlan::Step step = i % 3 == 0   ? LinePlan::Step::kMove
                                    : i % 3 == 1 ? LinePlan::Step::kKeep
                                                 : LinePlan::Step::kDrop;
        EXPECT_EQ(planned->step, step) << i;
        if (step == LinePlan::Step::kMove) {
            EXPECT_EQ(planned->kind, kAllKinds[i % kKindCount]) << i;
        }
    }
    EXPECT_FALSE(plan.Next(LineOf(kLines)));
    EXPECT_FALSE(LinePlan().Next(LineOf(0)));
}

}  // namespace
}  // namespace stowfold

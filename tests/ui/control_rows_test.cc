#include "ui/control_rows.h"

#include <gtest/gtest.h>

namespace stowfold {
namespace {

// Each kind is read from and set into its own box: a swapped pair would
// move one kind's packages when the user ticked another's.
TEST(ControlRowsTest, EachKindHasTheBoxThatNamesIt) {
    const struct {
        PackageKind kind;
        const char* name;
        const char* caption;
    } boxes[] = {
        {PackageKind::kMaps, "ChkBoxMaps", "Maps (.unr)"},
        {PackageKind::kMusic, "ChkBoxMusic", "Music (.umx)"},
        {PackageKind::kSounds, "ChkBoxSounds", "Sounds (.uax)"},
        {PackageKind::kSystem, "ChkBoxSystem", "System files (.u)"},
        {PackageKind::kTextures, "ChkBoxTextures", "Textures (.utx)"},
    };
    for (const auto& box : boxes) {
        const ControlRow& row = RowOf(CheckBoxOf(box.kind));
        EXPECT_STREQ(row.name, box.name);
        EXPECT_STREQ(ControlName(CheckBoxOf(box.kind)), box.name);
        EXPECT_STREQ(row.caption, box.caption);
        EXPECT_EQ(row.kind, WidgetKind::kCheckBox) << box.name;
        EXPECT_TRUE(row.in_group_box) << box.name;
        EXPECT_TRUE(row.starts_checked) << box.name;
    }
}

}  // namespace
}  // namespace stowfold

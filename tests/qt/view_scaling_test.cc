/*
 * Builds the Qt main view and holds it against the design values: client size, the rectangle of
 * each control row, font size and label widths. The scale comes from the view's own dpi, which
 * must first equal the expected one; otherwise a run on the wrong screen could pass at the wrong
 * scale.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <cmath>
#include <cstdlib>

#include "tests/qt/qt_printers.h"
#include "ui/control_rows.h"
#include "ui/qt/qt_main_view.h"

namespace stowfold {
namespace {

// Runs at 96 dpi with the other suites, and again on a 144 dpi offscreen
// screen (tests/qt/CMakeLists.txt), STOWFOLD_TEST_DPI naming the dpi expected.
int ExpectedDpi() {
    const char* dpi = std::getenv("STOWFOLD_TEST_DPI");
    return dpi != nullptr ? std::atoi(dpi) : 96;
}

TEST(QtMainViewScaled, EveryPositionAndSizeScalesWithTheLogicalDpi) {
    QtMainView view;
    ASSERT_EQ(view.logicalDpiX(), ExpectedDpi());
    const double scale = view.logicalDpiX() / 96.0;
    // Each value is rounded by itself, halves away from zero: at 144 dpi the scale is 1.5, so 9
    // gives 13.5 and then 14.
    const auto scaled = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    EXPECT_EQ(view.size(), QSize(scaled(kClientWidth), scaled(kClientHeight)));
    for (const ControlRow& row : ControlRows()) {
        QWidget* widget = view.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr) << row.name;
        const DesignRect& place = row.place;
        EXPECT_EQ(widget->geometry(), QRect(scaled(place.left), scaled(place.top),
                                            scaled(place.width), scaled(place.height)))
            << row.name;
    }
    EXPECT_GE(view.font().pixelSize(), scaled(9));
    EXPECT_LE(view.font().pixelSize(), scaled(11));
    const QFontMetrics metrics(view.font());
    for (auto* label : view.findChildren<QLabel*>()) {
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
    }
}

}  // namespace
}  // namespace stowfold

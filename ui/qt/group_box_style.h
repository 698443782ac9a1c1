#pragma once

#include <QProxyStyle>

namespace stowfold {

// Draws a group box as the window's layout expects it: an etched frame whose
// top line runs through the middle of the title, with the title set into it
// near the left end, so that the first check box, 15 pixels below the box's
// top, sits inside the frame. Everything else is the application's style.
class GroupBoxStyle final : public QProxyStyle {
  public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
};

}  // namespace stowfold

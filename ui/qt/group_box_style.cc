/*
 * Draws group boxes with an etched frame and a title set into its top edge, and leaves other
 * complex controls to the base style. The title's rectangle is worked out first, since the frame
 * has to leave it free.
 */
#include "ui/qt/group_box_style.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace stowfold {

void GroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QFontMetrics& metrics = box->fontMetrics;
    // With an average character width of 6, the padding is 4 and the title starts 12 pixels from
    // the box's left edge.
    const int padding = metrics.averageCharWidth() / 2 + 1;
    QRect title(metrics.averageCharWidth() * 2, 0,
                metrics.horizontalAdvance(box->text) + 2 * padding, metrics.height());
    title.moveLeft(box->rect.left() + title.left());

    painter->save();
    QRegion outside_title(box->rect);
    outside_title -= title;
    painter->setClipRegion(outside_title);
    // Two shaded rectangles, one pixel apart, make the etched line.
    const QRect frame = box->rect.adjusted(0, metrics.height() / 2, 0, 0);
    qDrawShadeRect(painter, frame.adjusted(0, 0, -1, -1), box->palette, true, 1, 0);
    qDrawShadeRect(painter, frame.adjusted(1, 1, 0, 0), box->palette, false, 1, 0);
    // The clip must be lifted before the title is drawn, because it excludes exactly the title's
    // area.
    painter->restore();

    drawItemText(painter, title.adjusted(padding, 0, -padding, 0),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->palette,
                 box->state & State_Enabled, box->text, QPalette::WindowText);
}

}  // namespace stowfold

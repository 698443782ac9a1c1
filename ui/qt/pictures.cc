/*
 * Draws the program's pictures in code, so that each size is rendered from its shapes instead of
 * being scaled from a bitmap. The paint functions work in units of a 32 x 32 grid, and Render()
 * maps that grid to the pixels asked for.
 */
#include "ui/qt/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace stowfold {
namespace {

// Paints a design laid out on a 32 x 32 grid into a pixmap of `size` pixels.
QPixmap Render(int size, const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 48 the factor is 1.5: the arrow's tip at (16, 20) lands at (24, 30), and pen widths
    // grow alike.
    painter.scale(size / 32.0, size / 32.0);
    paint(painter);
    return pixmap;
}

// Later shapes cover earlier ones, so the order is the back, the front over it, then the arrow
// over both.
void PaintFolderAndArrow(QPainter& painter) {
    const QColor outline(0x7a, 0x4e, 0x0c);
    painter.setPen(QPen(outline, 1.2));

    QPainterPath back;  // the back of the folder with its tab
    back.moveTo(2, 11);
    back.lineTo(2, 8);
    back.lineTo(11, 8);
    back.lineTo(13.5, 11);
    back.lineTo(30, 11);
    back.lineTo(30, 29);
    back.lineTo(2, 29);
    back.closeSubpath();
    painter.setBrush(QColor(0xd9, 0x9a, 0x2b));
    painter.drawPath(back);

    QPainterPath front;
    front.moveTo(1.5, 15);
    front.lineTo(30.5, 15);
    front.lineTo(28.5, 29);
    front.lineTo(3.5, 29);
    front.closeSubpath();
    painter.setBrush(QColor(0xf6, 0xc4, 0x4f));
    painter.drawPath(front);

    QPainterPath arrow;  // points down into the folder
    arrow.moveTo(13, 1);
    arrow.lineTo(19, 1);
    arrow.lineTo(19, 10);
    arrow.lineTo(24, 10);
    arrow.lineTo(16, 20);
    arrow.lineTo(8, 10);
    arrow.lineTo(13, 10);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.2));
    painter.setBrush(QColor(0x43, 0xa0, 0x47));
    painter.drawPath(arrow);
}

void PaintDoubleCheckMark(QPainter& painter) {
    // Strokes one path twice: 4 units of light green over 7 of dark green leave an edge of 1.5
    // units on each side.
    const auto draw_mark = [&painter](qreal shift) {
        QPainterPath mark;
        mark.moveTo(2 + shift, 17);
        mark.lineTo(9 + shift, 25);
        mark.lineTo(22 + shift, 7);
        QPen edge(QColor(0x1b, 0x5e, 0x20), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(mark, edge);
        QPen body(QColor(0x4c, 0xc2, 0x3a), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(mark, body);
    };
    draw_mark(0);
    draw_mark(8);
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(Render(size, PaintFolderAndArrow));
    return icon;
}

QIcon RunPicture(int size) { return QIcon(Render(size, PaintDoubleCheckMark)); }

}  // namespace stowfold

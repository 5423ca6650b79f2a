/*
 * Draws the toolbar and window icons with vector shapes, so no picture files are needed. Glyph
 * calls Draw once for each icon size, and Draw scales a common 24 by 24 grid to the pixmap; the
 * arrow shapes come from Triangle.
 */
#include "glyphs_p.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace linhagrafo {

namespace {

// A triangle pointing left or right inside the box (x0, y0)-(x1, y1).
QPainterPath Triangle(double X0, double Y0, double X1, double Y1, bool Left) {
    // The tip lies halfway down the box: (8, 5)-(19, 19) pointing left has its tip at (8, 12).
    QPainterPath p;
    if (Left) {
        p.moveTo(X1, Y0);
        p.lineTo(X0, (Y0 + Y1) / 2);
        p.lineTo(X1, Y1);
    } else {
        p.moveTo(X0, Y0);
        p.lineTo(X1, (Y0 + Y1) / 2);
        p.lineTo(X0, Y1);
    }
    p.closeSubpath();
    return p;
}

// At size 48 the scale is 2, so a bar 2.5 wide and 14 high comes out as 5 by 28 pixels.
QPixmap Draw(TGlyph Which, int Size) {
    QPixmap pix(Size, Size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Size / 24.0, Size / 24.0);  // drawn on a 24 × 24 grid
    const QColor ink(40, 40, 48), paper(250, 250, 250), accent(46, 104, 176);
    // Shapes are filled without an outline by default. A case that sets a pen for lines has to
    // clear it before its next plain fill.
    p.setPen(Qt::NoPen);
    switch (Which) {
        case TGlyph::Print:
            // Paper out of the top, the printer's body, the sheet coming out in front.
            p.setBrush(paper);
            p.setPen(QPen(ink, 1.2));
            p.drawRect(QRectF(7, 3, 10, 7));
            p.setBrush(ink);
            // Painting order makes the picture: the body covers the lower edge of the back sheet,
            // and the front sheet then covers part of the body.
            p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
            p.setBrush(paper);
            p.drawRect(QRectF(7, 14, 10, 7));
            p.setPen(QPen(ink, 1));
            p.drawLine(QPointF(9, 17), QPointF(15, 17));
            p.drawLine(QPointF(9, 19), QPointF(14, 19));
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(QPointF(18, 11.5), 1, 1);
            break;
        case TGlyph::First:
            p.setBrush(ink);
            p.drawRect(QRectF(5, 5, 2.5, 14));
            p.drawPath(Triangle(8, 5, 19, 19, true));
            break;
        case TGlyph::Prior:
            p.setBrush(ink);
            p.drawPath(Triangle(6, 5, 17, 19, true));
            break;
        case TGlyph::Next:
            p.setBrush(ink);
            p.drawPath(Triangle(7, 5, 18, 19, false));
            break;
        case TGlyph::Last:
            p.setBrush(ink);
            // Mirrors First about the middle of the grid: x from 8 to 19 there becomes 5 to 16
            // here.
            p.drawPath(Triangle(5, 5, 16, 19, false));
            p.drawRect(QRectF(16.5, 5, 2.5, 14));
            break;
        case TGlyph::Exit:
            // An open door with an arrow leaving through it.
            p.setPen(QPen(ink, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(4, 3, 10, 18));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPolygon(QPolygonF({QPointF(4, 3), QPointF(10, 6), QPointF(10, 23), QPointF(4, 21)}));
            p.setPen(QPen(accent, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(13, 12), QPointF(20, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawPath(Triangle(18, 8.5, 22.5, 15.5, false));
            break;
        case TGlyph::Window:
            // A sheet with lines of text, for the window's icon.
            p.setBrush(paper);
            p.setPen(QPen(ink, 1.2));
            p.drawRect(QRectF(5, 2, 14, 20));
            p.setPen(QPen(ink, 1));
            // Lines fall at 6, 9, 12, 15 and 18; the last two stop at 13, like the short end of a
            // paragraph.
            for (double y = 6; y < 20; y += 3) p.drawLine(QPointF(7.5, y), QPointF(y < 15 ? 16.5 : 13, y));
            break;
    }
    return pix;
}

}  // namespace

QIcon Glyph(TGlyph Which) {
    QIcon icon;
    // Each size is drawn afresh instead of being scaled from one bitmap, which keeps the edges
    // sharp.
    for (int size : {16, 24, 32, 48}) icon.addPixmap(Draw(Which, size));
    return icon;
}

}  // namespace linhagrafo

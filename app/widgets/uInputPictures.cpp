/*
 * Paints the generator dialog's pictures with antialiased QPainter drawing on transparent pixmaps.
 * BuyPicture and SellPicture share ArrowPicture, which differ only in colour and direction.
 * PaintFindFrame draws one animation frame straight into the caller's painter. It scales a fixed
 * 48 x 50 drawing into the given rectangle and moves the magnifier by the frame number.
 */
#include "uInputPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

QPixmap EmptyPixmap(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An arrow filling a 24 x 24 cell, tip up or down, in the colour of its column.
QPixmap ArrowPicture(const QColor& colour, bool up) {
    QPixmap pixmap = EmptyPixmap(24, 24);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Defined tip up: the tip is at (12, 1.5), the head is 21 wide down to y 12, and the shaft
    // runs from x 8 to 16.
    QPolygonF arrow{{12, 1.5}, {22.5, 12}, {16, 12}, {16, 22.5}, {8, 22.5}, {8, 12}, {1.5, 12}};
    if (!up) {
        for (QPointF& point : arrow) {
            // Mirrors the arrow about the cell's middle: y becomes 24 - y, so the tip moves from
            // 1.5 to 22.5.
            point.setY(24 - point.y());
        }
    }
    // The fill runs diagonally from a lighter tint at the top left to the column colour at the
    // bottom right, inside a darker outline.
    QLinearGradient fill(0, 0, 24, 24);
    fill.setColorAt(0, colour.lighter(160));
    fill.setColorAt(1, colour);
    painter.setBrush(fill);
    painter.setPen(QPen(colour.darker(150), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolygon(arrow);
    return pixmap;
}

} // namespace

QPixmap GeneralInformationPicture() {
    QPixmap pixmap = EmptyPixmap(32, 32);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // The calendar sheet: a red band with two rings over a white page with the day grid.
    const QRectF sheet(2.5, 4.5, 23, 24);
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawRect(QRectF(sheet.left(), sheet.top(), sheet.width(), 6));
    painter.setBrush(QColor(230, 230, 230));
    // The rings straddle the top edge of the sheet at y 4.5.
    painter.drawEllipse(QPointF(8.5, 4.5), 1.6, 2.4);
    painter.drawEllipse(QPointF(19.5, 4.5), 1.6, 2.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 140));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            // Five columns 4 apart starting at x 5, and four rows 3.6 apart starting at y 13.5.
            // The last row ends at 26.5, inside the sheet's bottom at 28.5.
            painter.drawRect(QRectF(5 + column * 4, 13.5 + row * 3.6, 2.4, 2.2));
        }
    }

    // The clock over the sheet's lower right corner.
    const QPointF centre(23, 23);
    painter.setPen(QPen(QColor(20, 60, 140), 1.4));
    painter.setBrush(QColor(255, 250, 220));
    // Radius 7.5 around (23, 23) reaches 30.5, staying within the 32-pixel square while covering
    // the sheet's corner.
    painter.drawEllipse(centre, 7.5, 7.5);
    painter.setPen(QPen(QColor(20, 20, 20), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The long hand points straight up, and the short hand points right and slightly down.
    painter.drawLine(centre, centre + QPointF(0, -5));
    painter.drawLine(centre, centre + QPointF(3.5, 1.5));
    return pixmap;
}

QPixmap BuyPicture() {
    return ArrowPicture(QColor(0, 0, 255), true);
}

QPixmap SellPicture() {
    return ArrowPicture(QColor(128, 0, 128), false);
}

QIcon HelpPicture() {
    QPixmap pixmap = EmptyPixmap(16, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient disc(0, 0, 16, 16);
    disc.setColorAt(0, QColor(90, 150, 255));
    disc.setColorAt(1, QColor(10, 50, 170));
    painter.setBrush(disc);
    painter.setPen(QPen(QColor(10, 40, 120), 1));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));

    // The question mark as strokes, so that it looks the same whatever fonts the system has.
    QPainterPath hook;
    // Two cubic curves: the bow over the top, then the stem curling back to the centre line and
    // ending at y 10.2, above the dot at 12.8.
    hook.moveTo(5.4, 6.0);
    hook.cubicTo(5.4, 2.6, 10.8, 2.6, 10.8, 5.8);
    hook.cubicTo(10.8, 8.0, 8.0, 8.0, 8.0, 10.2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8.0, 12.8), 1.25, 1.25);
    return QIcon(pixmap);
}

void PaintFindFrame(QPainter& painter, const QRectF& rect, int frame) {
    // Saving and restoring keep the translation, scale, pens and brushes set here from leaking
    // into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Drawn on a 48 x 50 grid scaled to rect: a 96 x 100 rect doubles every coordinate.
    painter.scale(rect.width() / 48.0, rect.height() / 50.0);

    // The open folder with sheets of paper in it.
    painter.setPen(QPen(QColor(150, 110, 20), 1));
    painter.setBrush(QColor(225, 180, 60));
    painter.drawPolygon(QPolygonF{{4, 22}, {14, 22}, {17, 25}, {40, 25}, {40, 46}, {4, 46}});
    painter.setPen(QPen(QColor(140, 140, 140), 0.8));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9, 20, 26, 18));
    // The second sheet is offset 3 to the right and 3 down from the first.
    painter.drawRect(QRectF(12, 23, 26, 18));
    painter.setPen(QPen(QColor(170, 170, 200), 0.8));
    for (int line = 0; line < 4; ++line) {
        painter.drawLine(QPointF(15, 27.5 + line * 3), QPointF(34, 27.5 + line * 3));
    }
    painter.setPen(QPen(QColor(150, 110, 20), 1));
    QLinearGradient front(0, 30, 0, 46);
    front.setColorAt(0, QColor(250, 215, 100));
    front.setColorAt(1, QColor(215, 165, 45));
    painter.setBrush(front);
    painter.drawPolygon(QPolygonF{{2, 31}, {38, 31}, {43, 46}, {6, 46}});

    // The magnifier goes once round an ellipse over the folder in FindFrameCount frames.
    const double angle = 2 * std::numbers::pi * (frame - 1) / FindFrameCount;
    const QPointF lens(24 + 13 * std::cos(angle), 18 + 8 * std::sin(angle));
    painter.setPen(QPen(QColor(60, 40, 20), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The handle runs from the lens's edge toward the lower right.
    painter.drawLine(lens + QPointF(5.5, 5.5), lens + QPointF(11, 11));
    painter.setPen(QPen(QColor(60, 60, 70), 2));
    // The lens fill is partly transparent (alpha 170 of 255), so the folder shows through it.
    painter.setBrush(QColor(190, 225, 255, 170));
    painter.drawEllipse(lens, 7.5, 7.5);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.2, Qt::SolidLine, Qt::RoundCap));
    // A highlight arc at the lens's upper left, from 100 degrees through 70 more.
    painter.drawArc(QRectF(lens - QPointF(4.5, 4.5), QSizeF(9, 9)), 100 * 16, 70 * 16);
    painter.restore();
}

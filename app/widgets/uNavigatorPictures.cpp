/*
 * Paints the record navigator's button pictures on a transparent 16 x 16 pixmap. First and Last
 * add a bar beside a triangle, Prior and Next are a single triangle, and Refresh is an open green
 * circle with an arrowhead.
 */
#include "uNavigatorPictures.h"

#include "TRecordNavigator.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

QIcon NavigatorPicture(TNavigatorButton button) {
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content, so it is cleared to transparent before anything is
    // drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 96));
    // The left triangle points to x 4 and the right one to x 12; both run from y 3 to 13.
    const QPolygonF left({QPointF(10, 3), QPointF(4, 8), QPointF(10, 13)});
    const QPolygonF right({QPointF(6, 3), QPointF(12, 8), QPointF(6, 13)});
    switch (button) {
    case TNavigatorButton::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        // Moved one pixel right, the tip at x 5 meets the bar that spans x 3 to 5.
        p.drawPolygon(left.translated(1, 0));
        break;
    case TNavigatorButton::Prior:
        p.drawPolygon(left);
        break;
    case TNavigatorButton::Next:
        p.drawPolygon(right);
        break;
    case TNavigatorButton::Last:
        // Moved one pixel left, the tip at x 11 meets the bar that spans x 11 to 13.
        p.drawPolygon(right.translated(-1, 0));
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TNavigatorButton::Refresh:
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree. The arc starts at 60° and runs for 280°, which
        // leaves an 80° gap near the top right where the arrowhead goes.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawPolygon(QPolygonF({QPointF(9, 1), QPointF(13, 4), QPointF(9, 6.5)}));
        break;
    }
    return QIcon(pixmap);
}

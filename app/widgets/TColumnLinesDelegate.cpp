/*
 * Paints each cell as the base delegate does, then draws a line down the cell's right edge in the
 * colour the style gives table grid lines, so only column borders appear.
 */
#include "TColumnLinesDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void TColumnLinesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QWidget* grid = option.widget;
    const QStyle* style = grid != nullptr ? grid->style() : QApplication::style();
    // The colour the style gives a table's grid lines.
    const auto colour = static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, grid));
    // Saving and restoring keeps the pen change out of later painting.
    painter->save();
    painter->setPen(QColor::fromRgba(colour));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

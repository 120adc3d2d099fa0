#pragma once

// The lines of the browse window's grid: between the columns only, none between the rows. The grid's own
// lines are off (QTableView draws both or none); this delegate draws each cell's right edge.

#include <QStyledItemDelegate>

class TColumnLinesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

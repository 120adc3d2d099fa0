#include "TRowGrid.h"

QModelIndex TRowGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action != MoveHome && action != MoveEnd) {
        return QTableView::moveCursor(action, modifiers);
    }
    // With Ctrl the table view moves to the first or last row, and to the first or last column with it.
    const QModelIndex row = QTableView::moveCursor(action, modifiers | Qt::ControlModifier);
    const QModelIndex current = currentIndex();
    return row.isValid() && current.isValid() ? model()->index(row.row(), current.column(), row.parent()) : row;
}

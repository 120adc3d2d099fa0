#pragma once

// The grid of a pair's records: a table view whose keys move between records. Home and End go to the first
// and the last record (a plain table view takes them to the first and last column), and the column in view
// stays where it was.

#include <QTableView>

class TRowGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

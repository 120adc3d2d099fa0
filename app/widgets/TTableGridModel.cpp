/*
 * Presents a TMemTable's records as a flat Qt table model whose columns are described by
 * TGridColumn entries. Refresh maps each column to a field index by its name and resets the model;
 * data reads each cell's text from the table by row and field. The vertical header carries no
 * numbers, only a triangle on the current record. CurrentRowMoved moves that triangle by redrawing
 * two header sections instead of resetting the model. SignalGridColumns builds the column list
 * from each signal column's grid look.
 */
#include "TTableGridModel.h"

#include "TMemTable.h"
#include "uSignalColumns.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>

namespace {

// The row indicator: a small black triangle pointing at the current row.
QPixmap IndicatorPicture() {
    // The transparent fill lets the header's own background show around a right-pointing triangle
    // whose tip (7,5) sits at mid-height of the 10-pixel picture.
    QPixmap pixmap(8, 10);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({QPointF(1, 1), QPointF(7, 5), QPointF(1, 9)}));
    return pixmap;
}

} // namespace

QList<TGridColumn> SignalGridColumns() {
    // A missing colour becomes an invalid QColor, which data() turns into no brush, so the view
    // keeps its default.
    const auto colour = [](const std::optional<TRgb>& rgb) {
        return rgb ? QColor(rgb->Red, rgb->Green, rgb->Blue) : QColor();
    };
    QList<TGridColumn> columns;
    for (const TSignalColumn& column : SignalColumns) {
        const TGridLook& look = column.Grid;
        columns.append({QString::fromLatin1(column.Name), QString::fromLatin1(look.Title), look.BoldTitle, look.Width,
                        look.Alignment, colour(look.Background), look.BoldCell, colour(look.TextColour)});
    }
    return columns;
}

TTableGridModel::TTableGridModel(TMemTable& table, QList<TGridColumn> columns, QFont titleFont, QObject* parent)
    : QAbstractTableModel(parent), FTable(table), FColumns(std::move(columns)), FTitleFont(std::move(titleFont)) {
    // Fills FFields and FIndicatorRow before any view queries the model.
    Refresh();
}

int TTableGridModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows, which keeps the model flat.
    return parent.isValid() ? 0 : FTable.RecordCount();
}

int TTableGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

int TTableGridModel::FieldOf(int column) const {
    // A column beyond FFields yields -1, and data() shows an empty cell for any negative field.
    return FFields.value(column, -1);
}

QVariant TTableGridModel::data(const QModelIndex& index, int role) const {
    // Rows past the table's current count get nothing, in case a view asks before a reset catches
    // up.
    if (!index.isValid() || index.row() >= FTable.RecordCount()) {
        return {};
    }
    const TGridColumn& column = FColumns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const int field = FieldOf(index.column());
        return field >= 0 ? FTable.RowDisplayText(index.row(), field) : QString();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.Alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return column.Background.isValid() ? QVariant(QBrush(column.Background)) : QVariant();
    case Qt::ForegroundRole:
        return column.TextColor.isValid() ? QVariant(QBrush(column.TextColor)) : QVariant();
    case Qt::FontRole:
        // A bold cell uses a default font made bold, not the title font.
        if (column.BoldCell) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant TTableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DecorationRole && section == FIndicatorRow) {
            // The function-local static draws the picture once, on the first request, and reuses
            // it afterwards.
            static const QPixmap indicator = IndicatorPicture();
            return indicator;
        }
        if (role == Qt::DisplayRole) {
            // An empty display text keeps the view from showing row numbers.
            return QString();
        }
        return {};
    }
    if (section < 0 || section >= FColumns.size()) {
        return {};
    }
    const TGridColumn& column = FColumns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.Title;
    case Qt::FontRole: {
        QFont font = FTitleFont;
        // The title font is kept whole except for its weight, which each column sets on or off.
        font.setBold(column.BoldTitle);
        return font;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TTableGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TTableGridModel::Refresh() {
    // The field mapping is rebuilt between begin and end, so views read the new mapping along with
    // every row.
    beginResetModel();
    FFields.clear();
    for (const TGridColumn& column : FColumns) {
        FFields.append(FTable.FieldIndex(column.FieldName));
    }
    // RecNo counts from 1, so RecNo 1 maps to row 0; RecNo 0 gives -1, which matches no section,
    // so no triangle is drawn.
    FIndicatorRow = FTable.RecNo() - 1;
    endResetModel();
}

void TTableGridModel::CurrentRowMoved() {
    const int previous = FIndicatorRow;
    FIndicatorRow = FTable.RecNo() - 1;
    // After a delete the table tells of the new current row before the change of its rows: the row the
    // indicator left may be gone already, and the reset that follows redraws the rest.
    if (previous >= 0 && previous < rowCount()) {
        emit headerDataChanged(Qt::Vertical, previous, previous);
    }
    if (FIndicatorRow >= 0) {
        // Only the new current row's header section is asked to redraw.
        emit headerDataChanged(Qt::Vertical, FIndicatorRow, FIndicatorRow);
    }
}

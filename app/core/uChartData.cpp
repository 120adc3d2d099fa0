#include "uChartData.h"

#include "TMemTable.h"
#include "uDM.h"
#include "uSignalColumns.h"

#include <QScopeGuard>

void CollectChartPoints(TMemTable& table, std::vector<TChartPoint>& points) {
    const int date = table.FieldByName(ColumnName(TSignalColumnId::Date));
    const int current = table.FieldByName(ColumnName(TSignalColumnId::Current));
    const int highest = table.FieldByName(ColumnName(TSignalColumnId::Highest));
    const int lowest = table.FieldByName(ColumnName(TSignalColumnId::Lowest));
    const int remembered = table.RecNo();
    const TControlsSuspension suspension(table);
    const auto restore = qScopeGuard([&] { table.SetRecNo(remembered); });
    table.Last();
    while (!table.Bof() && !table.IsEmpty()) {
        points.push_back({AsDouble(table.Value(current)), AsDouble(table.Value(highest)), AsDouble(table.Value(lowest)),
                          table.DisplayText(date)});
        table.Prior();
    }
}

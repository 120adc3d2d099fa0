/*
 * Collects one chart point per row of a TMemTable, holding the prices of the ChartLineColumns and
 * the date field's display text, appended from the table's last row back to its first.
 */
#include "uChartData.h"

#include "TMemTable.h"
#include "uSignalColumns.h"

#include <QScopeGuard>

void CollectChartPoints(TMemTable& table, std::vector<TChartPoint>& points) {
    const int date = table.FieldByName(ColumnName(TSignalColumnId::Date));
    std::array<int, ChartLineCount> priceFields{};
    for (std::size_t line = 0; line < ChartLineCount; ++line) {
        priceFields[line] = table.FieldByName(ColumnName(ChartLineColumns[line]));
    }
    const int remembered = table.RecNo();
    const TControlsSuspension suspension(table);
    // The guard is declared after the suspension, so it is destroyed first and the row is restored
    // while display updates are still suspended.
    const auto restore = qScopeGuard([&] { table.SetRecNo(remembered); });
    table.Last();
    while (!table.Bof() && !table.IsEmpty()) {
        TChartPoint& point = points.emplace_back();
        for (std::size_t line = 0; line < ChartLineCount; ++line) {
            point.Prices[line] = AsDouble(table.Value(priceFields[line]));
        }
        point.Label = table.DisplayText(date);
        table.Prior();
    }
}

#pragma once

// What the browse window's chart draws of a pair's history: one point per row, from the oldest row to the
// newest, with the row's prices of the columns the chart draws (ChartLineColumns) and its date as the label.

#include "uSignalColumns.h"

#include <QString>

#include <array>
#include <vector>

class TMemTable;

struct TChartPoint {
    std::array<double, ChartLineCount> Prices{}; // in the order of ChartLineColumns
    QString Label;                               // the row's DATE as the table shows it; rows of one day share theirs
};

// Appends the points of table's rows to points, oldest row first. The rows are walked with the table's display
// updates suspended, so attached displays do not follow the walk; the current row comes back and the updates
// resume also when the walk fails, and the points collected until then stay. Throws TFailure when the table
// lacks one of the columns.
void CollectChartPoints(TMemTable& table, std::vector<TChartPoint>& points);

#pragma once

// Scales for the program's charts that hold for any double a data file or an edit can give: every scale has a
// finite, non-empty range, steps that the range's own magnitude cannot swallow, and a bounded number of ticks.

#include <QList>
#include <QPointF>
#include <QString>

#include <span>

// The largest magnitude a chart places. A price beyond it (or one that is no finite number) is left out of
// its line: the axes' arithmetic near the largest doubles would overflow.
inline constexpr double PlotLimit = 1e300;

// Whether a linear chart can place value: finite and within +-PlotLimit.
bool IsPlottable(double value);
// Whether a logarithmic chart can place value: from 1 / PlotLimit to PlotLimit.
bool IsLogPlottable(double value);

struct TLinearScale {
    double Low = 0.0;
    double High = 1.0;
    double Step = 1.0;
};

// A linear axis for the plottable prices low <= high: round ends a little beyond them (4 % of the span, at least
// minRoom, and never less than a billionth of their magnitude), in about `steps` round steps (1 to 100) of 1,
// 2, 2.5 or 5 times a power of ten.
// Anything else (no prices, a reversed or unplottable range) gives 0 to 1 in one step.
TLinearScale LinearScaleFor(double low, double high, int steps, double minRoom);

struct TAxisLabel {
    QString Text;
    double Value = 0.0;
};

// The labels of scale's ticks, Low to High, with the user's decimal separator and no group separators: fixed
// with `decimals` (at least those the step needs, at most 8) while the magnitude stays below 1e15 and the step
// at or above 1e-8; else the exponent form with just the significant digits that tell the ticks apart. The
// texts are distinct.
QList<TAxisLabel> LinearTickLabels(const TLinearScale& scale, int decimals, QChar decimalSeparator);

struct TLogScale {
    double Low = 1.0;
    double High = 10.0;
    QList<double> Ticks; // at most three round prices within Low..High
    int Decimals = 0;    // decimals that write the ticks' step
};

// The mini chart's logarithmic axis for the log-plottable prices low <= high: round ends and at most three
// round prices to label, a step of 1, 2 or 5 times a power of ten apart. Anything else gives 1 to 10 without
// labels.
TLogScale LogScaleFor(double low, double high);

// The mini chart: the prices a logarithmic axis can place, at x 0, 1, 2, ... in the order given, and the axis
// for them. A new record has prices of 0, and the user may type 0 or a negative price; a logarithmic axis has
// no place for them, nor for the extremes a data file may hold. Such prices are left out (the line joins the
// points around them), and the axis keeps a valid range: that of the prices it places, or 1 to 10 without
// labels when there are none.
struct TLogChart {
    QList<QPointF> Points;
    TLogScale Scale;
};
TLogChart LogChartFor(std::span<const double> prices);

// A tick label of a TLogScale: the tick with the scale's decimals while that takes at most 8 characters; else
// the exponent form with the significant digits those decimals ask for ("1.2E14", "5E-300").
QString LogTickLabel(double tick, int decimals, QChar decimalSeparator);

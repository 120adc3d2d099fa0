// The charts' points and scales: the rows a chart draws, oldest first; and the scales for every double a data
// file or an edit can give: valid ranges, steps the range cannot swallow, bounded ticks and short tick labels,
// never a loop without end.

#include "TFailure.h"
#include "TMemTable.h"
#include "uChartData.h"
#include "uChartScale.h"
#include "uDM.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QPointF>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(ChartData, PointsRunFromTheOldestRowToTheNewestAndTheCursorStays) {
    TMemTable table;
    PrepareSignalTable(table, QString());
    // The C locale fixes the short date format the labels are checked against.
    table.SetLocale(QLocale::c());
    const struct {
        double Day;
        const char* Time;
        double Current;
    } rows[] = {{37472, "0930", 1.5}, {37470, "1200", 1.2}, {37472, "1015", 1.6}, {37471, "0800", 1.3}};
    for (const auto& row : rows) {
        table.Append();
        table.SetValue(ColumnName(TSignalColumnId::Date), row.Day);
        table.SetValue(ColumnName(TSignalColumnId::Time), QString::fromLatin1(row.Time));
        for (const TSignalColumn& column : SignalPriceColumns) {
            table.SetValue(QString::fromLatin1(column.Name), row.Current);
        }
        table.SetValue(ColumnName(TSignalColumnId::Highest), row.Current + 0.1);
        table.SetValue(ColumnName(TSignalColumnId::Lowest), row.Current - 0.1);
        table.Post();
    }
    // Sorting by DATE then TIME gives 37470/1200, 37471/0800, 37472/0930 and 37472/1015, whose
    // current prices 1.2, 1.3, 1.5 and 1.6 the points must follow.
    table.SetSortOrder({ColumnName(TSignalColumnId::Date), ColumnName(TSignalColumnId::Time)}, true, true);
    // The cursor is put on row 2 so that the check after collecting shows it came back there.
    table.SetRecNo(2);

    std::vector<TChartPoint> points;
    CollectChartPoints(table, points);
    ASSERT_EQ(points.size(), 4u);
    const double expectedCurrent[] = {1.2, 1.3, 1.5, 1.6};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Prices[0] is the current price, Prices[1] the highest at current + 0.1, and Prices[2]
        // the lowest at current - 0.1.
        EXPECT_EQ(points[i].Prices[0], expectedCurrent[i]) << i;
        EXPECT_EQ(points[i].Prices[1], expectedCurrent[i] + 0.1) << i;
        EXPECT_EQ(points[i].Prices[2], expectedCurrent[i] - 0.1) << i;
    }
    // The oldest row, day 37470, must show as 2 August 2002 in the locale's short format.
    EXPECT_EQ(points[0].Label, QLocale::c().toString(QDate(2002, 8, 2), QLocale::ShortFormat));
    EXPECT_EQ(points[2].Label, points[3].Label) << "rows of one day share their date";
    EXPECT_EQ(table.RecNo(), 2);
    // Controls must be enabled again after collecting, both here and after the failed collection
    // below.
    EXPECT_FALSE(table.ControlsDisabled());

    // A table without the chart's columns: nothing collected, the cursor where it was.
    TMemTable other;
    other.AddField({.Name = QStringLiteral("NOTE"), .Type = TFieldType::String, .Size = 10});
    other.Open();
    std::vector<TChartPoint> none;
    EXPECT_THROW(CollectChartPoints(other, none), TFailure);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(other.ControlsDisabled());
}

constexpr double Max = std::numeric_limits<double>::max();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Signed zeros, the smallest denormal 5e-324, the smallest normal double, the largest finite
// double, both infinities and a NaN, beside ordinary prices and other large and small values.
const std::vector<double> Extremes = {0.0,   -0.0,   5e-324,   -5e-324, 1e-300, -1e-300,
                                      1e300, -1e300, Max,      -Max,    Inf,    -Inf,
                                      NaN,   1.5,    1.2e308,  1e15,    -1e15,  2.2250738585072014e-308,
                                      1e-5,  0.0001, 12345.678};

// Every pair of the extremes as a range, low first.
std::vector<std::pair<double, double>> ExtremeRanges() {
    // Each value also pairs with itself, so zero-width ranges are tried; std::fmin and std::fmax
    // return the other argument when one is NaN, so a NaN paired with a number yields that number
    // twice, and only NaN with NaN stays NaN.
    std::vector<std::pair<double, double>> ranges;
    for (const double a : Extremes) {
        for (const double b : Extremes) {
            ranges.emplace_back(std::fmin(a, b), std::fmax(a, b));
        }
    }
    return ranges;
}

TEST(ChartScale, LinearScaleIsValidForEveryRange) {
    for (const auto& [low, high] : ExtremeRanges()) {
        for (const double room : {0.0, 1e-4, 1e-8, Inf}) {
            SCOPED_TRACE(testing::Message() << low << " .. " << high << " room " << room);
            const TLinearScale scale = LinearScaleFor(low, high, 10, room);
            ASSERT_TRUE(std::isfinite(scale.Low) && std::isfinite(scale.High) && std::isfinite(scale.Step));
            ASSERT_LT(scale.Low, scale.High);
            ASSERT_GT(scale.Step, 0.0);
            // The axis adds up its steps from Low: each one moves, and they are few.
            EXPECT_NE(scale.Low + scale.Step, scale.Low);
            EXPECT_NE(scale.High - scale.Step, scale.High);
            // A request for 10 intervals may give at most 13.
            EXPECT_LE((scale.High - scale.Low) / scale.Step, 13.0);
            // Only plottable ends must lie inside the scale; for the other inputs, a valid scale
            // is all that is asked.
            if (IsPlottable(low) && IsPlottable(high)) {
                EXPECT_LE(scale.Low, low);
                EXPECT_GE(scale.High, high);
            }
            const QList<TAxisLabel> labels = LinearTickLabels(scale, 4, u'.');
            ASSERT_GE(labels.size(), 2);
            EXPECT_EQ(labels.front().Value, scale.Low);
            for (qsizetype i = 0; i < labels.size(); ++i) {
                EXPECT_LE(labels[i].Text.size(), 26) << qPrintable(labels[i].Text);
                for (qsizetype j = 0; j < i; ++j) {
                    EXPECT_NE(labels[i].Text, labels[j].Text); // an axis keys its labels by text
                }
            }
        }
    }
}

TEST(ChartScale, LinearScaleKeepsRoundStepsForPrices) {
    // From 1.1 to 1.3 with 5 intervals, the step is 0.05 and the ends widen to 1.05 and 1.35; that
    // is six steps, so seven labels from 1.0500 to 1.3500 with four decimals.
    const TLinearScale scale = LinearScaleFor(1.1, 1.3, 5, 1e-4);
    EXPECT_DOUBLE_EQ(scale.Step, 0.05);
    EXPECT_DOUBLE_EQ(scale.Low, 1.05);
    EXPECT_DOUBLE_EQ(scale.High, 1.35);
    const QList<TAxisLabel> labels = LinearTickLabels(scale, 4, u'.');
    ASSERT_EQ(labels.size(), 7);
    EXPECT_EQ(labels.front().Text, "1.0500");
    EXPECT_EQ(labels.back().Text, "1.3500");
    EXPECT_DOUBLE_EQ(labels.back().Value, 1.35);
    // Beyond fixed labels: the exponent form with the digits that tell the ticks apart.
    for (const TAxisLabel& label : LinearTickLabels(LinearScaleFor(1e300, 1e300, 5, 1e-4), 4, u'.')) {
        EXPECT_TRUE(label.Text.contains(u'E')) << qPrintable(label.Text);
    }
}

TEST(ChartScale, LogScaleIsValidForEveryRange) {
    for (const auto& [low, high] : ExtremeRanges()) {
        SCOPED_TRACE(testing::Message() << low << " .. " << high);
        const TLogScale scale = LogScaleFor(low, high);
        // Whatever the input, the low end must be above zero and both ends must have finite
        // logarithms.
        ASSERT_TRUE(scale.Low > 0.0 && std::isfinite(scale.High));
        ASSERT_LT(scale.Low, scale.High);
        EXPECT_TRUE(std::isfinite(std::log10(scale.Low)) && std::isfinite(std::log10(scale.High)));
        EXPECT_LE(scale.Ticks.size(), 4);
        for (const double tick : scale.Ticks) {
            EXPECT_GT(tick, 0.0);
            // The 1e-9 relative slack lets a tick that rounds just past High count as inside.
            EXPECT_LE(tick, scale.High * (1 + 1e-9));
            EXPECT_LE(LogTickLabel(tick, scale.Decimals, u'.').size(), 12);
        }
        if (IsLogPlottable(low) && IsLogPlottable(high)) {
            EXPECT_LE(scale.Low, low);
            EXPECT_GE(scale.High, high);
        }
    }
}

TEST(ChartScale, LogScaleLabelsRoundPrices) {
    // From 1.2 to 1.5 the ticks 1.2, 1.4 and 1.6 need one decimal, and the last tick reaches past
    // 1.5.
    const TLogScale scale = LogScaleFor(1.2, 1.5);
    EXPECT_EQ(scale.Decimals, 1);
    QStringList labels;
    for (const double tick : scale.Ticks) {
        labels << LogTickLabel(tick, scale.Decimals, u'.');
    }
    EXPECT_EQ(labels, QStringList({"1.2", "1.4", "1.6"}));
    // Very large and very small ticks use the exponent form, and the separator argument stands in
    // for the decimal point, as 1234,5 shows.
    EXPECT_EQ(LogTickLabel(2e300, 0, u'.'), "2E300");
    EXPECT_EQ(LogTickLabel(1.2e14, 0, u'.'), "1.2E14");
    EXPECT_EQ(LogTickLabel(5e-300, 300, u','), "5E-300");
    EXPECT_EQ(LogTickLabel(1234.5, 1, u','), "1234,5");
}

// The mini chart places what a logarithmic axis can hold, at the position of its price, and its axis covers
// exactly those.
TEST(ChartScale, MiniChartLeavesOutWhatALogarithmicAxisCannotPlace) {
    // With nothing placeable (zero, a negative price, NaN and infinity), there are no points, the
    // axis falls back to 1 to 10, and it has no ticks.
    const TLogChart none = LogChartFor(std::array{0.0, -1.0, NaN, Inf});
    EXPECT_TRUE(none.Points.isEmpty());
    EXPECT_EQ(none.Scale.Low, 1.0);
    EXPECT_EQ(none.Scale.High, 10.0);
    EXPECT_TRUE(none.Scale.Ticks.isEmpty());

    // 0.0 and 1.2e308 are left out, and the remaining points keep their index in the input as x, 0
    // and 3.
    const TLogChart some = LogChartFor(std::array{1.5, 0.0, 1.2e308, 1.25});
    ASSERT_EQ(some.Points.size(), 2);
    EXPECT_EQ(some.Points[0], QPointF(0, 1.5));
    EXPECT_EQ(some.Points[1], QPointF(3, 1.25));
    EXPECT_LE(some.Scale.Low, 1.25);
    EXPECT_GE(some.Scale.High, 1.5);
    EXPECT_FALSE(some.Scale.Ticks.isEmpty());
}

} // namespace

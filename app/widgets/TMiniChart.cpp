#include "TMiniChart.h"

#include "uChartScale.h"
#include "uDisplayFormat.h"
#include "uFonts.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLogValueAxis>

#include <algorithm>
#include <cmath>

// The view is made with its chart: a view made without one makes a default chart, which setChart would leave
// behind.
TMiniChart::TMiniChart(const QStringList& ageLabels, QWidget* parent) : QChartView(new QChart, parent) {
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    // The back of the dialog's read-only fields, so the chart sits in the dialog like one of them.
    chart->setBackgroundBrush(QApplication::palette().color(QPalette::Button));
    chart->setBackgroundPen(Qt::NoPen);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Margins of 10 % (left), 5 % (right) and 8 % (top and bottom) of the chart's 156 x 80 pixels.
    chart->setMargins(QMargins(16, 6, 8, 6));
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    FSeries = new QLineSeries(chart);
    FSeries->setObjectName(QStringLiteral("Series1"));
    QPen line(QColor(0, 0, 255));
    line.setWidth(3);
    FSeries->setPen(line);
    FSeries->setPointsVisible(false);
    chart->addSeries(FSeries);
    const QFont axisFont = PixelFont(QStringLiteral("MS Sans Serif"), 11);
    auto* ageAxis = new QCategoryAxis(chart);
    ageAxis->setObjectName(QStringLiteral("MiniChartAges"));
    ageAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    ageAxis->setStartValue(0);
    for (qsizetype i = 0; i < ageLabels.size(); ++i) {
        ageAxis->append(ageLabels[i], static_cast<double>(i));
    }
    // Room behind the last point keeps its label inside the chart; the first label may reach under the price
    // labels at the left.
    ageAxis->setRange(0, static_cast<double>(std::max<qsizetype>(ageLabels.size() - 1, 0)) + 0.25);
    ageAxis->setLabelsFont(axisFont);
    ageAxis->setLabelsBrush(Qt::black);
    ageAxis->setTruncateLabels(false);
    // The logarithmic scale places the points; it cannot label the narrow range of a pair's prices (it
    // labels powers of its base only), so a second, label-only axis shows round prices at their logarithms.
    FScale = new QLogValueAxis(chart);
    FScale->setObjectName(QStringLiteral("MiniChartScale"));
    FScale->setVisible(false);
    FPrices = new QCategoryAxis(chart);
    FPrices->setObjectName(QStringLiteral("MiniChartPrices"));
    FPrices->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    FPrices->setLabelsFont(axisFont);
    FPrices->setLabelsBrush(Qt::black);
    FPrices->setTruncateLabels(false);
    chart->addAxis(ageAxis, Qt::AlignBottom);
    chart->addAxis(FScale, Qt::AlignLeft);
    chart->addAxis(FPrices, Qt::AlignLeft);
    FSeries->attachAxis(ageAxis);
    FSeries->attachAxis(FScale);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TMiniChart::ShowPrices(std::span<const double> prices) {
    const TLogChart drawn = LogChartFor(prices);
    FSeries->clear();
    FSeries->replace(drawn.Points);

    const TLogScale& scale = drawn.Scale;
    FScale->setRange(scale.Low, scale.High);
    for (const QString& label : FPrices->categoriesLabels()) {
        FPrices->remove(label);
    }
    FPrices->setRange(std::log10(scale.Low), std::log10(scale.High));
    FPrices->setStartValue(std::log10(scale.Low));
    const QChar decimal = SystemNumberSeparators().Decimal;
    for (const double tick : scale.Ticks) {
        FPrices->append(LogTickLabel(tick, scale.Decimals, decimal), std::log10(tick));
    }
}

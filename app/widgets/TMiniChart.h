#pragma once

// The generator dialog's small chart of a few prices on a logarithmic scale: the line from the current price
// to the oldest, the ages along the bottom and round prices at the left. It shows whatever prices it gets:
// those a logarithmic axis cannot place are left out.

#include <QChartView>
#include <QStringList>

#include <span>

class QCategoryAxis;
class QLineSeries;
class QLogValueAxis;

class TMiniChart : public QChartView {
    Q_OBJECT
public:
    // ageLabels name the points left to right, one per price that ShowPrices gets.
    TMiniChart(const QStringList& ageLabels, QWidget* parent = nullptr);

    // Draws prices at the ages, left to right, with their price labels in the user's decimal separator.
    void ShowPrices(std::span<const double> prices);

private:
    QLineSeries* FSeries = nullptr;
    QLogValueAxis* FScale = nullptr;
    QCategoryAxis* FPrices = nullptr;
};

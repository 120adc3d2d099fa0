#include "uChartScale.h"

#include "uDisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Fixed labels stop here: beyond, a label would run to more characters than an axis has room for.
constexpr double FixedLabelLimit = 1e15;
constexpr int MaxFixedDecimals = 8;
// The mini chart is small: a longer tick label goes in exponent form.
constexpr int MaxTickLabelLength = 8;
// A step is never smaller than this share of the magnitude, so that adding it always moves a value.
constexpr double MinRelativeStep = 1e-9;

// Decimals needed to write step exactly (at most MaxFixedDecimals).
int StepDecimals(double step) {
    for (int decimals = 0; decimals < MaxFixedDecimals; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled) {
            return decimals;
        }
    }
    return MaxFixedDecimals;
}

// The round step nearest at or above raw: one of multiples (ascending, the last 10) times a power of ten; 1
// when raw is no positive finite number.
double RoundStep(double raw, std::span<const double> multiples) {
    if (!(raw > 0.0) || !std::isfinite(raw)) {
        return 1.0;
    }
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    for (const double multiple : multiples) {
        if (fraction <= multiple) {
            return multiple * power;
        }
    }
    return 10.0 * power;
}

// The browse chart's price axis: its labels take as many decimals as the step needs, so 2.5 steps are fine.
constexpr double LinearAxisMultiples[] = {1.0, 2.0, 2.5, 5.0, 10.0};
// The mini chart's ticks are labelled with the decimals of the step's power of ten, which write 1, 2 and 5
// steps exactly but not 2.5.
constexpr double LogTickMultiples[] = {1.0, 2.0, 5.0, 10.0};

} // namespace

bool IsPlottable(double value) {
    return std::isfinite(value) && std::fabs(value) <= PlotLimit;
}

bool IsLogPlottable(double value) {
    return value >= 1.0 / PlotLimit && value <= PlotLimit;
}

TLinearScale LinearScaleFor(double low, double high, int steps, double minRoom) {
    if (!IsPlottable(low) || !IsPlottable(high) || low > high) {
        return {};
    }
    steps = std::clamp(steps, 1, 100);
    const double magnitude = std::max(std::fabs(low), std::fabs(high));
    // Within +-PlotLimit neither the span nor the room can overflow.
    const double room = std::max(
        {(high - low) * 0.04, std::isfinite(minRoom) ? minRoom : 0.0, magnitude * MinRelativeStep, 1.0 / PlotLimit});
    low -= room;
    high += room;
    const double step = RoundStep((high - low) / steps, LinearAxisMultiples);
    TLinearScale scale;
    scale.Step = step;
    scale.Low = std::floor(low / step + 1e-9) * step;
    scale.High = std::ceil(high / step - 1e-9) * step;
    if (!(scale.High > scale.Low)) {
        scale.High = scale.Low + step;
    }
    return scale;
}

QList<TAxisLabel> LinearTickLabels(const TLinearScale& scale, int decimals, QChar decimalSeparator) {
    const double magnitude = std::max(std::fabs(scale.Low), std::fabs(scale.High));
    const bool fixed = magnitude < FixedLabelLimit && scale.Step >= 1e-8;
    int places = 0;
    int digits = 1;
    if (fixed) {
        places = std::clamp(std::max(decimals, StepDecimals(scale.Step)), 0, MaxFixedDecimals);
    } else {
        // The ratio is at most a few billions (see MinRelativeStep), so the digits stay few.
        const double ratio = magnitude / scale.Step;
        digits = ratio >= 1.0 ? static_cast<int>(std::ceil(std::log10(std::min(ratio, 1e17)))) + 1 : 1;
    }
    TNumberSeparators separators;
    separators.Decimal = decimalSeparator;
    const QString format = places > 0 ? QStringLiteral("0.") + QString(places, u'0') : QStringLiteral("0");
    QList<TAxisLabel> labels;
    // Counted, not added up, as the scale's ends are; a valid scale has a handful of steps.
    const double count = std::min(std::round((scale.High - scale.Low) / scale.Step), 1000.0);
    for (int i = 0; i <= static_cast<int>(count); ++i) {
        const double value = scale.Low + i * scale.Step;
        QString text = fixed ? FormatFloat(format, value, separators) : ExponentText(value, digits, decimalSeparator);
        // An axis keys its labels by their text: a repeat (a step finer than the digits shown) gets
        // zero-width spaces.
        for (const TAxisLabel& before : labels) {
            if (before.Text == text) {
                text += QChar(0x200B);
            }
        }
        labels.append({text, value});
    }
    return labels;
}

TLogScale LogScaleFor(double low, double high) {
    TLogScale scale;
    if (!IsLogPlottable(low) || !IsLogPlottable(high) || low > high) {
        return scale; // nothing to show: a valid range without labels
    }
    // A flat line gets a band of 0.2 % around it.
    const double span = std::max(high - low, high * 0.002);
    double step = RoundStep(span / 2.0, LogTickMultiples);
    // Each round at least doubles the step, and a step of the span's size always fits: few rounds.
    for (int round = 0; round < 64; ++round) {
        scale.Low = std::floor(low / step + 1e-9) * step;
        scale.High = std::ceil(high / step - 1e-9) * step;
        if (scale.High - scale.Low < step / 2.0) {
            scale.Low -= step;
            scale.High += step;
        }
        if ((scale.High - scale.Low) / step < 2.5) {
            break;
        }
        step = RoundStep(step * 1.5, LogTickMultiples);
    }
    // The round ends may miss the prices by a rounding hair; the logarithmic axis cannot start at 0.
    scale.Low = scale.Low > 0.0 ? std::min(scale.Low, low) : low;
    scale.High = std::max(scale.High, high);
    if (!(scale.High > scale.Low) || !std::isfinite(scale.High)) {
        scale.High = std::min(high * 2.0, PlotLimit);
        scale.Low = std::min(scale.Low, scale.High / 2.0);
    }
    // Counted, not added up: a step can be lost in the sum of a large tick.
    const double first = std::ceil(scale.Low / step - 1e-9);
    for (int i = 0; i < 4; ++i) {
        const double tick = (first + i) * step;
        if (tick > scale.High + step / 2.0) {
            break;
        }
        if (tick > 0.0) {
            scale.Ticks.append(tick);
        }
    }
    // log10 of a step within 1e-301..1e301: the cast cannot overflow.
    scale.Decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return scale;
}

TLogChart LogChartFor(std::span<const double> prices) {
    TLogChart chart;
    double low = 0.0;
    double high = 0.0;
    for (std::size_t x = 0; x < prices.size(); ++x) {
        const double price = prices[x];
        if (IsLogPlottable(price)) {
            chart.Points.append(QPointF(static_cast<double>(x), price));
            low = chart.Points.size() == 1 ? price : std::min(low, price);
            high = std::max(high, price);
        }
    }
    chart.Scale = LogScaleFor(low, high);
    return chart;
}

QString LogTickLabel(double tick, int decimals, QChar decimalSeparator) {
    if (decimals <= MaxFixedDecimals && std::fabs(tick) < FixedLabelLimit) {
        TNumberSeparators separators;
        separators.Decimal = decimalSeparator;
        const QString format = decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
        const QString fixed = FormatFloat(format, tick, separators);
        if (fixed.size() <= MaxTickLabelLength) {
            return fixed;
        }
    }
    if (!std::isfinite(tick) || tick == 0.0) {
        return FloatToStr(tick, decimalSeparator);
    }
    // As many significant digits as the step's decimals ask for: d.ddE<exponent>, trailing zeros dropped.
    const double exponent = std::floor(std::log10(std::fabs(tick)));
    const int digits = static_cast<int>(std::clamp(exponent + decimals + 1, 1.0, 15.0));
    return ExponentText(tick, digits, decimalSeparator);
}

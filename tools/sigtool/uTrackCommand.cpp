/*
 * Runs the track subcommand: it turns the command line into a TTrackSetup, reads the signal data
 * file's rows and the price candles, and passes both to TrackOrders and SummarizeOrders. The
 * judged orders and their summary are then rendered as a text table, JSON or CSV on the output
 * stream, and with --html also as an HTML page plus an SVG running-total picture written beside
 * it. RunTrack is the entry point, and the helpers in the anonymous namespace all work from the
 * setup it builds. The exit status is 0 on success, 2 for a usage error and 1 for any other
 * failure.
 */
#include "uTrackCommand.h"

#include "TFailure.h"
#include "uCandles.h"
#include "uDM.h"
#include "uDayCount.h"
#include "uForexAPI.h"
#include "uHtmlReport.h"
#include "uSaveFile.h"
#include "uTrackRecord.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

// Printed together with TrackOptionsHelp both by --help and after every usage error, so the option
// texts have to be kept in step with the options RunTrack registers.
const char TrackUsage[] = "track FILE --candles CSV [options]   (how each signal played out)";
const char TrackOptionsHelp[] = "    --candles CSV    the pair's price candles (required)\n"
                                "    --shift HOURS    added to the candle times to give local time (default 0)\n"
                                "    --expire HOURS   an unfilled order expires this long after it was placed "
                                "(default 24)\n"
                                "    --pair PAIR      the pair, for its pip size (default: from FILE's name)\n"
                                "    --json, --csv    the orders and the summary as JSON, the orders as CSV\n"
                                "    --html OUT.htm   also a page with a picture of the running total (OUT.svg)\n";

namespace {

// Bounds for --shift (±48 hours) and --expire (up to 87840 hours, ten years). Both keep the
// rounded seconds (hours × 3600) far inside int64.
constexpr double MostShiftHours = 48;
constexpr double MostExpireHours = 24 * 366 * 10;

void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// Status 1 is for failures while running, and UsageError's 2 is for a bad command line. Both put
// the "sigtool: " prefix before the message.
int Fail(std::FILE* err, const QString& message) {
    Print(err, QStringLiteral("sigtool: ") + message + u'\n');
    return 1;
}

int UsageError(std::FILE* err, const QString& message) {
    Print(err, QStringLiteral("sigtool: ") + message + QStringLiteral("\nusage: sigtool ") + QLatin1String(TrackUsage) +
                   u'\n' + QLatin1String(TrackOptionsHelp));
    return 2;
}

// Hours from the command line as seconds: a decimal number with "." within -most..most.
std::optional<std::int64_t> HoursOption(const QString& text, double least, double most) {
    bool ok = false;
    const double hours = text.trimmed().toDouble(&ok); // QString::toDouble always reads "." as the decimal point
    // Text that is not a number, an infinity or NaN, and values outside least..most are all
    // rejected. For example, "1.5" gives 5400 seconds, "abc" gives nullopt, and "-49" against the
    // ±48 shift bound gives nullopt.
    if (!ok || !std::isfinite(hours) || hours < least || hours > most) {
        return std::nullopt;
    }
    // Rounds to the nearest whole second, so a tiny value such as 0.0001 hours (0.36 s) becomes 0,
    // which the --expire check then rejects.
    return std::llround(hours * 3600);
}

// A pair name reduced as data file names are made, in either case: "eurusd" and "EUR/USD" are one pair.
QString PairKey(const QString& name) {
    return CurrencyFileBaseName(name).toUpper();
}

// Searches the program's currency list linearly and returns the list's own spelling of the first
// pair whose key matches, so "eurusd" comes back in the program's form. It returns nullopt when
// nothing matches.
std::optional<QString> KnownPair(const QString& name) {
    QStringList pairs;
    GetCurrencyList(pairs);
    const QString key = PairKey(name);
    for (const QString& pair : pairs) {
        if (PairKey(pair) == key) {
            return pair;
        }
    }
    return std::nullopt;
}

// Settings gathered by RunTrack before any file is read. Shift and Expire are in seconds, and the
// Decimals and Pip defaults are replaced by GetCurrencyDecimals and PipSize for the chosen pair.
struct TTrackSetup {
    QString DataFile;
    QString CandleFile;
    QString Pair;
    int Decimals = 4;
    double Pip = 0.0001;
    std::int64_t Shift = 0;
    std::int64_t Expire = 24 * 3600;
};

// Throws TFailure unless the path names a regular file. Column indexes are looked up by name once,
// and then each table row becomes one TTrackInput, in row order.
std::vector<TTrackInput> ReadHistory(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        throw TFailure(QStringLiteral("no such data file: %1").arg(path));
    }
    TMemTable table;
    PrepareSignalTable(table, path);
    LoadSignalTable(table);
    auto column = [&table](TSignalColumnId id) {
        return table.FieldByName(ColumnName(id));
    };
    const int date = column(TSignalColumnId::Date);
    const int time = column(TSignalColumnId::Time);
    const int prices[] = {column(TSignalColumnId::BuySig),   column(TSignalColumnId::BuyStop),
                          column(TSignalColumnId::BuyLimit), column(TSignalColumnId::SellSig),
                          column(TSignalColumnId::SellStop), column(TSignalColumnId::SellLimit)};
    std::vector<TTrackInput> records;
    for (int row = 0; row < table.RecordCount(); ++row) {
        TTrackInput r;
        // The day is kept as a day count; IsoDate later converts it to a calendar date for output.
        r.Day = AsDouble(table.RowValue(row, date));
        const TFieldValue timeValue = table.RowValue(row, time);
        // A time field that does not hold text leaves r.Time at its default.
        if (const QString* text = std::get_if<QString>(&timeValue)) {
            r.Time = *text;
        }
        // Kept in the same order as prices, so index i pairs a column with its member; reorder
        // both arrays together.
        double* fields[] = {&r.BuySig, &r.BuyStop, &r.BuyLimit, &r.SellSig, &r.SellStop, &r.SellLimit};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            *fields[i] = AsDouble(table.RowValue(row, prices[i]));
        }
        records.push_back(r);
    }
    return records;
}

// Shortest round-trip form, so 1.5 prints "1.5" and 24 prints "24". SetupLine uses it for the
// shift and expiry hours.
QString Number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A plus sign is added only above zero, so zero prints without a sign and negatives keep their own
// minus. For example, (12.34, 1) gives "+12.3".
QString SignedFixed(double value, int decimals) {
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

// Returns nullopt when DateOfDayCount finds no date for the day count, and otherwise the date as
// YYYY-MM-DD.
std::optional<QString> IsoDate(double day) {
    const std::optional<QDate> date = DateOfDayCount(day);
    if (!date) {
        return std::nullopt;
    }
    return date->toString(Qt::ISODate);
}

// Missing and non-finite values become JSON null, since JSON has no NaN or infinity.
QJsonValue JsonNumber(std::optional<double> value) {
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue();
}

QJsonValue JsonTime(std::optional<std::int64_t> time) {
    return time ? QJsonValue(CandleTimeText(*time)) : QJsonValue();
}

// The ratio fields (win rate, averages, expectancy, profit factor, total) may be absent and then
// appear as null, while the counts are always numbers.
QJsonObject SummaryJson(const TTrackSummary& s) {
    return {
        {QStringLiteral("judged"), s.Judged},
        {QStringLiteral("filled"), s.Filled},
        {QStringLiteral("won"), s.Won},
        {QStringLiteral("lost"), s.Lost},
        {QStringLiteral("open"), s.Open},
        {QStringLiteral("expired"), s.Expired},
        {QStringLiteral("unfilled"), s.Unfilled},
        {QStringLiteral("not_judged"), s.NotJudged},
        {QStringLiteral("ambiguous"), s.Ambiguous},
        {QStringLiteral("win_rate"), JsonNumber(s.WinRate)},
        {QStringLiteral("average_win"), JsonNumber(s.AverageWin)},
        {QStringLiteral("average_loss"), JsonNumber(s.AverageLoss)},
        {QStringLiteral("expectancy"), JsonNumber(s.Expectancy)},
        {QStringLiteral("profit_factor"), JsonNumber(s.ProfitFactor)},
        {QStringLiteral("total_pips"), JsonNumber(s.TotalPips)},
        {QStringLiteral("longest_losing_run"), s.LongestLosingRun},
    };
}

// Emits one object per order in the order TrackOrders returned them, with the date null when the
// day count has no date. The pair and pip size are included so the numbers can be read without the
// setup.
QString JsonReport(const TTrackSetup& setup, const std::vector<TTrackedOrder>& orders, const TTrackSummary& summary) {
    QJsonArray list;
    for (const TTrackedOrder& o : orders) {
        const std::optional<QString> date = IsoDate(o.Day);
        list.append(QJsonObject{
            {QStringLiteral("date"), date ? QJsonValue(*date) : QJsonValue()},
            {QStringLiteral("time"), o.Time},
            {QStringLiteral("side"), OrderSideName(o.Order.Side)},
            {QStringLiteral("entry"), JsonNumber(o.Order.Entry)},
            {QStringLiteral("stop"), JsonNumber(o.Order.Stop)},
            {QStringLiteral("limit"), JsonNumber(o.Order.Limit)},
            {QStringLiteral("result"), OrderResultName(o.Judgement.Result)},
            {QStringLiteral("pips"), JsonNumber(o.Judgement.Pips)},
            {QStringLiteral("filled"), JsonTime(o.Judgement.Filled)},
            {QStringLiteral("closed"), JsonTime(o.Judgement.Closed)},
            {QStringLiteral("ambiguous"), o.Judgement.Ambiguous},
        });
    }
    const QJsonObject report{
        {QStringLiteral("pair"), setup.Pair},
        {QStringLiteral("pip"), setup.Pip},
        {QStringLiteral("orders"), list},
        {QStringLiteral("summary"), SummaryJson(summary)},
    };
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented));
}

// Quotes only cells holding a comma, quote, CR or LF, and doubles any inner quotes, so a"b becomes
// "a""b". Only the time text goes through it, because the other cells are numbers or fixed names.
QString CsvCell(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) {
        return text;
    }
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// An absent or non-finite number leaves the CSV cell empty.
QString OptionalNumber(std::optional<double> value) {
    return value && std::isfinite(*value) ? Number(*value) : QString();
}

// The header's eleven names must follow the cell order below. The CSV holds only the orders,
// without the setup or the summary.
QString CsvReport(const std::vector<TTrackedOrder>& orders) {
    QString csv = QStringLiteral("date,time,side,entry,stop,limit,result,pips,filled,closed,ambiguous\n");
    for (const TTrackedOrder& o : orders) {
        const TJudgement& j = o.Judgement;
        const QStringList cells{
            IsoDate(o.Day).value_or(QString()),
            CsvCell(o.Time),
            OrderSideName(o.Order.Side),
            OptionalNumber(o.Order.Entry),
            OptionalNumber(o.Order.Stop),
            OptionalNumber(o.Order.Limit),
            OrderResultName(j.Result),
            OptionalNumber(j.Pips),
            j.Filled ? CandleTimeText(*j.Filled) : QString(),
            j.Closed ? CandleTimeText(*j.Closed) : QString(),
            j.Ambiguous ? QStringLiteral("true") : QStringLiteral("false"),
        };
        csv += cells.join(u',') + u'\n';
    }
    return csv;
}

// Decimals are clamped to 1..6, so a 5-decimal pair prints 1.23456 and a value of 0 still prints
// one decimal. A non-finite price prints "-".
QString Price(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', std::clamp(decimals, 1, 6)) : QStringLiteral("-");
}

// The summary as label and value lines, shared by the text table and the page.
std::vector<std::pair<QString, QString>> SummaryLines(const TTrackSummary& s) {
    // An absent pip value shows as "-", and a present one as a signed figure with one decimal, for
    // example "+7.5 pips".
    auto pips = [](std::optional<double> value) {
        return value ? SignedFixed(*value, 1) + QStringLiteral(" pips") : QStringLiteral("-");
    };
    return {
        {QStringLiteral("Orders judged"), QString::number(s.Judged)},
        {QStringLiteral("Not judged"), QString::number(s.NotJudged)},
        {QStringLiteral("Filled"),
         QStringLiteral("%1 (won %2, lost %3, open %4)").arg(s.Filled).arg(s.Won).arg(s.Lost).arg(s.Open)},
        {QStringLiteral("Not filled"),
         QStringLiteral("%1 (expired %2, unfilled %3)").arg(s.Expired + s.Unfilled).arg(s.Expired).arg(s.Unfilled)},
        {QStringLiteral("Ambiguous"), QString::number(s.Ambiguous)},
        {QStringLiteral("Win rate"), s.WinRate ? QString::number(*s.WinRate * 100, 'f', 1) +
                                                     QStringLiteral(" % (%1 of %2)").arg(s.Won).arg(s.Won + s.Lost)
                                               : QStringLiteral("-")},
        {QStringLiteral("Average win"), pips(s.AverageWin)},
        {QStringLiteral("Average loss"), pips(s.AverageLoss)},
        {QStringLiteral("Expectancy"),
         s.Expectancy ? pips(s.Expectancy) + QStringLiteral(" per order") : QStringLiteral("-")},
        {QStringLiteral("Profit factor"),
         s.ProfitFactor ? QString::number(*s.ProfitFactor, 'f', 2) : QStringLiteral("- (no loss)")},
        {QStringLiteral("Total"), pips(s.TotalPips) + QStringLiteral(" (won, lost and open)")},
        {QStringLiteral("Longest losing run"), QString::number(s.LongestLosingRun)},
    };
}

// Ten columns. The right-alignment tests in TextReport and HtmlPage rely on this order: indexes 3
// to 5 are prices, 6 is the result (text) and 7 is the pips.
QStringList OrderTableHeader() {
    return {QStringLiteral("Date"),   QStringLiteral("Time"),  QStringLiteral("Side"),   QStringLiteral("Entry"),
            QStringLiteral("Stop"),   QStringLiteral("Limit"), QStringLiteral("Result"), QStringLiteral("Pips"),
            QStringLiteral("Filled"), QStringLiteral("Closed")};
}

// An ambiguous order gets "*" after its result name, matching the footnote that TextReport and
// HtmlPage add when the summary counts any ambiguous orders.
QStringList OrderTableCells(const TTrackedOrder& o, int decimals) {
    const TJudgement& j = o.Judgement;
    return {IsoDate(o.Day).value_or(QStringLiteral("-")),
            o.Time,
            OrderSideName(o.Order.Side),
            Price(o.Order.Entry, decimals),
            Price(o.Order.Stop, decimals),
            Price(o.Order.Limit, decimals),
            OrderResultName(j.Result) + (j.Ambiguous ? QStringLiteral("*") : QString()),
            j.Pips ? SignedFixed(*j.Pips, 1) : QStringLiteral("-"),
            j.Filled ? CandleTimeText(*j.Filled, false) : QStringLiteral("-"),
            j.Closed ? CandleTimeText(*j.Closed, false) : QStringLiteral("-")};
}

// Reads the first and last candle, so it needs at least one. The pip size shows four decimals
// below 0.001 (0.0001) and two otherwise (0.01), and shift and expiry are converted back from
// seconds to hours.
QString SetupLine(const TTrackSetup& setup, std::span<const TCandle> candles) {
    return QStringLiteral("%1: %2, pip %3; candles %4 to %5, shift %6 h; orders expire after %7 h")
        .arg(QFileInfo(setup.DataFile).fileName(), setup.Pair,
             QString::number(setup.Pip, 'f', setup.Pip < 0.001 ? 4 : 2), CandleTimeText(candles.front().Time, false),
             CandleTimeText(candles.back().Time, false), Number(static_cast<double>(setup.Shift) / 3600),
             Number(static_cast<double>(setup.Expire) / 3600));
}

// All rows, the header included, are built first so that each column's widest cell is known before
// any line is padded.
QString TextReport(const TTrackSetup& setup, std::span<const TCandle> candles, const std::vector<TTrackedOrder>& orders,
                   const TTrackSummary& summary) {
    std::vector<QStringList> rows{OrderTableHeader()};
    for (const TTrackedOrder& o : orders) {
        rows.push_back(OrderTableCells(o, setup.Decimals));
    }
    std::vector<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            widths[static_cast<std::size_t>(i)] = std::max(widths[static_cast<std::size_t>(i)], row[i].size());
        }
    }
    QString text = SetupLine(setup, candles) + QStringLiteral("\n\n");
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            const qsizetype width = widths[static_cast<std::size_t>(i)];
            // Numbers right-aligned, texts left-aligned.
            const bool number = i >= 3 && i != 6 && i < 8;
            line += (number ? row[i].rightJustified(width) : row[i].leftJustified(width)) + QStringLiteral("  ");
        }
        // Trimming drops the last column's padding and the two-space separator after it.
        text += line.trimmed() + u'\n';
    }
    if (summary.Ambiguous > 0) {
        text += QStringLiteral("* ambiguous: one candle reached both sides; the unfavourable reading is taken\n");
    }
    text += u'\n';
    for (const auto& [label, value] : SummaryLines(summary)) {
        // Labels are padded to 20 characters so that the values line up; the longest label,
        // "Longest losing run:", fits.
        text += (label + u':').leftJustified(20) + value + u'\n';
    }
    return text;
}

// The running total in pips as a line over time: a step at each order's close (open orders at the last
// candle), drawn as SVG text.
QString RunningTotalSvg(const std::vector<TTrackedOrder>& orders, std::span<const TCandle> candles) {
    std::vector<std::pair<std::int64_t, double>> steps;
    for (const TTrackedOrder& o : orders) {
        const TJudgement& j = o.Judgement;
        // Orders without a pip result add no step, and orders with pips but no close time are
        // placed at the last candle.
        if (j.Pips) {
            steps.emplace_back(j.Closed.value_or(candles.back().Time), *j.Pips);
        }
    }
    // The stable sort keeps the data file's order among orders that close at the same time.
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each step adds a point before and a point after the change, which draws a staircase. For
    // example, +10 at t1 and then −4 at t2 gives (t0,0), (t1,0), (t1,10), (t2,10), (t2,6) and then
    // (last,6).
    std::vector<std::pair<std::int64_t, double>> points{{candles.front().Time, 0.0}};
    double total = 0;
    for (const auto& [time, pips] : steps) {
        points.emplace_back(time, total);
        total += pips;
        points.emplace_back(time, total);
    }
    points.emplace_back(candles.back().Time, total);

    constexpr double width = 800, height = 320, left = 70, right = 20, top = 20, bottom = 40;
    // Starting both bounds at 0 keeps the zero line inside the picture even when the total never
    // crosses it.
    double low = 0, high = 0;
    for (const auto& point : points) {
        low = std::min(low, point.second);
        high = std::max(high, point.second);
    }
    // A range under one pip is widened by one pip each way, so an all-zero total spans −1..1 and y
    // never divides by zero.
    if (high - low < 1) {
        high += 1;
        low -= 1;
    }
    const double start = static_cast<double>(candles.front().Time);
    // At least one second, so a single candle gives no division by zero.
    const double span = std::max(1.0, static_cast<double>(candles.back().Time) - start);
    // Maps the first candle to x = 70 and the last to x = 780, and y maps high to 20 and low to
    // 280, inside the 800 × 320 frame.
    auto x = [&](std::int64_t time) {
        return left + (static_cast<double>(time) - start) / span * (width - left - right);
    };
    auto y = [&](double pips) {
        return top + (high - pips) / (high - low) * (height - top - bottom);
    };
    auto at = [](double value) {
        return QString::number(value, 'f', 1);
    };

    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                 "viewBox=\"0 0 %1 %2\" font-family=\"sans-serif\" font-size=\"12\">\n"
                                 "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n")
                      .arg(width)
                      .arg(height);
    // A dashed horizontal line at zero pips, across the plot width.
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n")
               .arg(at(left), at(y(0)), at(width - right));
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" stroke=\"black\"/>\n")
               .arg(at(left), at(top), at(width - left - right), at(height - top - bottom));
    QStringList coordinates;
    for (const auto& [time, pips] : points) {
        coordinates << at(x(time)) + u',' + at(y(pips));
    }
    svg += QStringLiteral("<polyline fill=\"none\" stroke=\"#0050c8\" stroke-width=\"2\" points=\"%1\"/>\n")
               .arg(coordinates.join(u' '));
    // The top and bottom values are always labelled. Zero gets its own label only when it is
    // neither bound, which would otherwise print the same label twice.
    std::vector<double> labels{high, low};
    if (high != 0 && low != 0) {
        labels.push_back(0);
    }
    for (const double value : labels) {
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>\n")
                   .arg(at(left - 6), at(y(value) + 4), HtmlEscape(SignedFixed(value, 1)));
    }
    // The first and last candle times sit under the plot's left and right edges, with the caption
    // centred between them.
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\">%3</text>\n")
               .arg(at(left), at(height - 14), HtmlEscape(CandleTimeText(candles.front().Time, false)));
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>\n")
               .arg(at(width - right), at(height - 14), HtmlEscape(CandleTimeText(candles.back().Time, false)));
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\">running total, pips</text>\n")
               .arg(at(width / 2), at(height - 14));
    return svg + QStringLiteral("</svg>\n");
}

QString HtmlPage(const TTrackSetup& setup, std::span<const TCandle> candles, const std::vector<TTrackedOrder>& orders,
                 const TTrackSummary& summary, const QString& pictureName) {
    // Every piece of text put into the page is HTML-escaped, including the pair name, the setup
    // line, the summary and the cells.
    const QString title = HtmlEscape(QStringLiteral("Track record of ") + setup.Pair);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                  "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                                  "td,th{padding:2px 8px;border-bottom:1px solid #ddd}"
                                  "td.n{text-align:right}</style></head><body>\n<h1>%1</h1>\n<p>%2</p>\n")
                       .arg(title, HtmlEscape(SetupLine(setup, candles)));
    html += QStringLiteral("<table>\n");
    for (const auto& [label, value] : SummaryLines(summary)) {
        html += QStringLiteral("<tr><th align=\"left\">%1</th><td>%2</td></tr>\n")
                    .arg(HtmlEscape(label), HtmlEscape(value));
    }
    html += QStringLiteral("</table>\n");
    // Percent-encoding makes the picture's file name a valid relative URL, so "my run.svg" becomes
    // "my%20run.svg". It is escaped again for the attribute.
    const QString source = QString::fromLatin1(QUrl::toPercentEncoding(pictureName));
    html += QStringLiteral("<p><img src=\"%1\" alt=\"running total in pips\"></p>\n").arg(HtmlEscape(source));
    html += QStringLiteral("<table>\n<tr>");
    for (const QString& name : OrderTableHeader()) {
        html += QStringLiteral("<th>%1</th>").arg(HtmlEscape(name));
    }
    html += QStringLiteral("</tr>\n");
    for (const TTrackedOrder& o : orders) {
        html += QStringLiteral("<tr>");
        const QStringList cells = OrderTableCells(o, setup.Decimals);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Uses the same column test as TextReport: prices and pips are right-aligned, and the
            // other columns are left-aligned.
            const bool number = i >= 3 && i != 6 && i < 8;
            html += (number ? QStringLiteral("<td class=\"n\">%1</td>") : QStringLiteral("<td>%1</td>"))
                        .arg(HtmlEscape(cells[i]));
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");
    if (summary.Ambiguous > 0) {
        html += QStringLiteral("<p>* ambiguous: one candle reached both sides; the unfavourable reading is "
                               "taken.</p>\n");
    }
    return html + QStringLiteral("</body></html>\n");
}

void WriteTextFile(const QString& path, const QString& text) {
    // QSaveFile writes to a temporary file and replaces the target only on commit. When a short
    // write throws, the object is destroyed uncommitted, which discards the temporary, and the old
    // file stays as it was.
    QSaveFile file(path);
    OpenReplacement(file);
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        throw TFailure(QStringLiteral("Stream write error"));
    }
    CommitReplacement(file);
}

// OUT.htm's picture: OUT.svg beside it.
QString PicturePath(const QString& htmlPath) {
    // Only the text after the last dot of the file name is replaced. For example, "out/report.htm"
    // gives "out/report.svg", "report" gives "report.svg" and "a.b.html" gives "a.b.svg".
    const QFileInfo info(htmlPath);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? htmlPath : htmlPath.left(htmlPath.size() - suffix.size() - 1);
    return base + QStringLiteral(".svg");
}

} // namespace

// Checks the options in order, returning a usage error at the first problem. It then resolves the
// pair and pip size, reads and judges the orders, writes any HTML and SVG files, and prints the
// chosen report last.
int RunTrack(const QStringList& args, std::FILE* out, std::FILE* err) {
    QCommandLineParser parser;
    // Single-dash words are read as long options, so "-candles" works like "--candles".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption candlesOption(QStringLiteral("candles"), QString(), QStringLiteral("CSV"));
    const QCommandLineOption shiftOption(QStringLiteral("shift"), QString(), QStringLiteral("HOURS"),
                                         QStringLiteral("0"));
    const QCommandLineOption expireOption(QStringLiteral("expire"), QString(), QStringLiteral("HOURS"),
                                          QStringLiteral("24"));
    const QCommandLineOption pairOption(QStringLiteral("pair"), QString(), QStringLiteral("PAIR"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption csvOption(QStringLiteral("csv"));
    const QCommandLineOption htmlOption(QStringLiteral("html"), QString(), QStringLiteral("OUT.htm"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions(
        {candlesOption, shiftOption, expireOption, pairOption, jsonOption, csvOption, htmlOption, helpOption});
    // The parser skips its first argument as the program name, so one is prepended to the
    // subcommand's own arguments.
    if (!parser.parse(QStringList{QStringLiteral("sigtool track")} + args)) {
        return UsageError(err, parser.errorText());
    }
    // Help is handled before the required-argument checks, so it works on its own.
    if (parser.isSet(helpOption)) {
        Print(out,
              QStringLiteral("usage: sigtool ") + QLatin1String(TrackUsage) + u'\n' + QLatin1String(TrackOptionsHelp));
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        return UsageError(err, QStringLiteral("track takes one data file"));
    }
    if (!parser.isSet(candlesOption)) {
        return UsageError(err, QStringLiteral("track needs --candles"));
    }
    if (parser.isSet(jsonOption) && parser.isSet(csvOption)) {
        return UsageError(err, QStringLiteral("--json and --csv exclude each other"));
    }
    // An option given twice is a typing slip the values cannot settle.
    for (const QCommandLineOption* option : {&candlesOption, &shiftOption, &expireOption, &pairOption, &htmlOption}) {
        if (parser.values(*option).size() > 1) {
            return UsageError(err, QStringLiteral("--%1 is given more than once").arg(option->names().constFirst()));
        }
    }

    TTrackSetup setup;
    setup.DataFile = files.constFirst();
    setup.CandleFile = parser.value(candlesOption);
    // The shift may be negative, from −48 to +48 hours.
    const std::optional<std::int64_t> shift = HoursOption(parser.value(shiftOption), -MostShiftHours, MostShiftHours);
    if (!shift) {
        return UsageError(err, QStringLiteral("--shift \"%1\" is not a number of hours from %2 to %3")
                                   .arg(parser.value(shiftOption))
                                   .arg(-MostShiftHours)
                                   .arg(MostShiftHours));
    }
    const std::optional<std::int64_t> expire = HoursOption(parser.value(expireOption), 0, MostExpireHours);
    // Zero is rejected, and so is a positive value that rounds to 0 seconds, since an order that
    // expires at once could never fill.
    if (!expire || *expire <= 0) {
        return UsageError(err, QStringLiteral("--expire \"%1\" is not a number of hours above 0 and up to %2")
                                   .arg(parser.value(expireOption))
                                   .arg(MostExpireHours));
    }
    setup.Shift = *shift;
    setup.Expire = *expire;

    // The pair gives the pip size. The program names a pair's file after it (EURUSD.kvt for EUR/USD), so
    // the file's name tells the pair unless --pair says otherwise. A name the program does not know goes to the
    // engine as it is, which answers its default decimals; the trader is told.
    const QString pairName =
        parser.isSet(pairOption) ? parser.value(pairOption) : QFileInfo(setup.DataFile).completeBaseName();
    // When a known pair matches, its canonical name replaces the given spelling for decimals, the
    // report and the page title.
    const std::optional<QString> knownPair = KnownPair(pairName);
    setup.Pair = knownPair.value_or(pairName);
    setup.Decimals = GetCurrencyDecimals(setup.Pair);
    // A non-positive decimal count is a failure (status 1) before any file is read.
    if (setup.Decimals <= 0) {
        return Fail(err, QStringLiteral("the engine gives no decimals for %1").arg(setup.Pair));
    }
    setup.Pip = PipSize(setup.Decimals);
    // Only a warning: the run goes on with the pip size that the engine's answer gave.
    if (!knownPair) {
        Print(err, QStringLiteral("sigtool: \"%1\" is none of the program's pairs; a pip is taken as %2 (give "
                                  "--pair to choose the pair)\n")
                       .arg(pairName, QString::number(setup.Pip, 'f', setup.Pip < 0.001 ? 4 : 2)));
    }

    // Reading, judging and writing all throw TFailure on failure, which becomes status 1 with its
    // message.
    try {
        const std::vector<TTrackInput> records = ReadHistory(setup.DataFile);
        const std::vector<TCandle> candles = ReadCandleFile(setup.CandleFile, setup.Shift);
        const std::vector<TTrackedOrder> orders = TrackOrders(records, candles, setup.Expire, setup.Pip);
        const TTrackSummary summary = SummarizeOrders(orders);

        // The JSON and CSV options were checked as exclusive above, and with neither the text
        // table is chosen.
        const QString text = parser.isSet(jsonOption)  ? JsonReport(setup, orders, summary)
                             : parser.isSet(csvOption) ? CsvReport(orders)
                                                       : TextReport(setup, candles, orders, summary);
        // The picture is written before the page that links to it. The report is printed only
        // after both writes succeed, so a failed write leaves the output stream empty.
        if (parser.isSet(htmlOption)) {
            const QString page = parser.value(htmlOption);
            const QString picture = PicturePath(page);
            WriteTextFile(picture, RunningTotalSvg(orders, candles));
            WriteTextFile(page, HtmlPage(setup, candles, orders, summary, QFileInfo(picture).fileName()));
        }
        Print(out, text);
    } catch (const TFailure& failure) {
        return Fail(err, failure.Message());
    } catch (const std::exception& failure) { // out of memory, say: still a message and a failure status
        return Fail(err, QString::fromLocal8Bit(failure.what()));
    }
    return 0;
}

// A browse window's chart and HTML report, on a whole program: the chart's points and labels, zoom and scroll,
// and the two report files with the blocks, widths, decimals, picture and escaping they must have. Run with
// --browser, the report is opened in headless Chromium instead and must render there.

#include "CoreTestSupport.h"
#include "GuiTestSupport.h"
#include "TBinaryStreamFormat.h"
#include "TMemTable.h"
#include "TPairChart.h"
#include "TSignalRec.h"
#include "TStatusPanelBar.h"
#include "TestFiles.h"
#include "fmAbout.h"
#include "fmBrowse.h"
#include "fmMain.h"
#include "uDM.h"
#include "uDayCount.h"
#include "uImageList.h"
#include "uSignalColumns.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QLegend>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <QUrl>
#include <QValueAxis>
#include <QWheelEvent>
#include <QtEndian>
#include <cstring>

#include <cstdio>
#include <memory>

namespace {

using TEngine = TProgramFolder::TEngine;

// The first line of each report block starts with this; the width and a closing ">" follow, which
// TReport::Width strips off.
const QString BlockStart = QStringLiteral("<TABLE cellpadding=4 cellspacing=4 width=");
constexpr int BlockLines = 27;

// A record of the pair with every price distinct, led by current.
TSignalRec Record(const char* pair, QDate date, const char* time, double current) {
    // Each price is current plus a distinct multiple of step, so no two fields share a value and a
    // wrong column shows at once.
    TSignalRec rec = MakeEmptySignalRec(pair);
    // The date is kept as a day count in a double, as the table's Date field holds it.
    rec.Date = static_cast<double>(DayCountOf(date));
    WriteShortText(rec.Time, time);
    // Example: current 1.085 gives step 0.001085, Highest 1.094765, Lowest 1.07632 and BuySig
    // 1.08066.
    const double step = current / 1000;
    rec.Current = current;
    rec.Highest = current + 9 * step;
    rec.Lowest = current - 8 * step;
    rec.Price24 = current + step;
    rec.Price48 = current - 2 * step;
    rec.Price64 = current + 3 * step;
    rec.BuySig = current - 4 * step;
    rec.BuyStop = current - 5 * step;
    rec.BuyLimit = current + 6 * step;
    rec.SellSig = current + 7 * step;
    rec.SellStop = current + 10 * step;
    rec.SellLimit = current - 11 * step;
    return rec;
}

QString ShortDate(QDate date) {
    // Under the C locale set by UseTestLocale this text is the same on every machine.
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

// A program with its own program folder (no engine: pairs with "JPY" get 2 decimals, others 4), the data
// module, the pictures and the main window; the about box of the first showing is closed as it appears.
struct TProgram : TTestProgram {
    // With no engine and a fixed 1280 by 900 main window, the layout widths the tests check do not
    // depend on the display.
    TProgram() : TTestProgram(TEngine::Missing, QSize(1280, 900)) {}

    // The pair's window, its table holding records (stored as the generator's Save stores them).
    TfBrowse* Open(const QString& pair, const QList<TSignalRec>& records = {}) {
        TfBrowse* window = TfBrowse::OpenBrowseWindow(*Main, pair);
        for (const TSignalRec& rec : records) {
            // Records go in one at a time, in the order given; the table does its own ordering by
            // date and time.
            Dm.StoreRecord(*window->Table(), rec);
        }
        // Lets the events posted by opening the window and storing the rows run before the caller
        // inspects it.
        QCoreApplication::processEvents();
        return window;
    }

    QString Html() const { return Folder.FilePath(QStringLiteral("talvero.htm")); }
    QString Picture() const { return Folder.FilePath(QStringLiteral("talvero.bmp")); }
};

TPairChart* ChartOf(const TfBrowse* window) {
    // Child ends the test program when the chart is missing, since no chart test could go on
    // without it.
    return Child<TPairChart>(*window, "chart");
}

// Shows the chart as the tool button does, at the given outer window size, and waits for the layout.
void ShowChart(TfBrowse* window, int width, int height = 600) {
    window->resize(width, height);
    // ToolChartClick shows or hides the chart in turn, so it is clicked only when the chart is
    // hidden.
    if (ChartOf(window)->isHidden()) {
        window->ToolChartClick();
    }
    // QTRY_COMPARE polls with the event loop running until the chart spans the window's content
    // widget, or fails after its timeout.
    QTRY_COMPARE(ChartOf(window)->width(), window->widget()->width());
    QTest::qWait(20); // the chart's own layout follows on posted requests
}

// The report as written: the bytes, the lines without their CR LF, and the 27-line blocks in file order.
struct TReport {
    QByteArray Bytes;
    QStringList Lines;
    QList<QStringList> Blocks;

    // Example: "<TABLE cellpadding=4 cellspacing=4 width=680>" gives "680>" after BlockStart,
    // "680" after chopped(1), and 680.
    int Width(int block) const { return Blocks[block][0].mid(BlockStart.size()).chopped(1).toInt(); }
    // The date and time text of a block's heading, as written (escaped).
    QString Heading(int block) const {
        static const QRegularExpression heading(
            QStringLiteral("^<TD><SPAN style=\"font-size: 12pt; font-weight: bold;\">(.*)</SPAN></TD>$"));
        return heading.match(Blocks[block][2]).captured(1);
    }
};

// Reads the report and checks its frame: every line ends in CR LF, the last one too; 6 header lines, whole
// blocks, 3 footer lines.
void ReadReport(const QString& path, TReport& report) {
    // A failed QVERIFY or QCOMPARE here returns only from ReadReport and leaves report partly
    // filled, so each caller checks currentTestFailed before using it.
    report.Bytes = ReadBytes(path);
    QVERIFY2(report.Bytes.endsWith("\r\n"), "the report ends with a line break");
    // These two counts together mean every LF is preceded by a CR and every CR is followed by an
    // LF.
    QCOMPARE(report.Bytes.count("\n"), report.Bytes.count("\r\n"));
    QCOMPARE(report.Bytes.count("\r"), report.Bytes.count("\r\n"));
    report.Lines = QString::fromLatin1(report.Bytes).split(QStringLiteral("\r\n"));
    // Splitting text that ends in CR LF leaves an empty last item, which is dropped here.
    report.Lines.removeLast();
    // Six header lines plus three footer lines: one block gives 36 lines, three blocks 90.
    QCOMPARE((report.Lines.size() - 9) % BlockLines, 0);
    QCOMPARE(report.Lines[5].left(10), QStringLiteral("<IMG SRC=\""));
    QCOMPARE(report.Lines.last(), QStringLiteral("</CENTER></BODY></HTML>"));
    // The bound at + 3 stops before the footer; with 36 lines, at 6 takes the block and at 33
    // stops.
    for (qsizetype at = 6; at + 3 < report.Lines.size(); at += BlockLines) {
        const QStringList block = report.Lines.mid(at, BlockLines);
        QVERIFY2(block.first().startsWith(BlockStart), qPrintable(block.first()));
        QCOMPARE(block.last(), QStringLiteral("</TD></TR></TABLE>"));
        report.Blocks.append(block);
    }
}

// The y values of a series in point order.
QList<qreal> Ys(const QLineSeries* series) {
    QList<qreal> ys;
    for (const QPointF& point : series->points()) {
        ys << point.y();
    }
    return ys;
}

// The x values, which the chart gives as point indices rather than dates.
QList<qreal> Xs(const QLineSeries* series) {
    QList<qreal> xs;
    for (const QPointF& point : series->points()) {
        xs << point.x();
    }
    return xs;
}

// The date axis' labels as the user reads them (the marks that keep repeats apart are invisible).
QStringList VisibleAxisLabels(const TPairChart* chart) {
    QStringList labels = DateAxisOf(chart)->categoriesLabels();
    for (QString& label : labels) {
        // U+200B is the zero-width space; removing it leaves the text as it appears on screen.
        label.remove(QChar(0x200B));
    }
    return labels;
}

// The plot's rectangle in the chart's viewport, where the mouse acts.
QRect PlotInViewport(TPairChart* chart) {
    // plotArea is in the chart item's coordinates; mapping to the scene and then back from the
    // scene gives view coordinates, where QTest sends mouse events.
    const QRectF plot = chart->chart()->plotArea();
    return QRect(chart->mapFromScene(chart->chart()->mapToScene(plot.topLeft())),
                 chart->mapFromScene(chart->chart()->mapToScene(plot.bottomRight())));
}

// Little-endian numbers of a file's bytes; 0 past the end.
template <typename T> T LittleEndianAt(const QByteArray& bytes, int at) {
    // An out-of-range offset leaves 0, so a short file fails the comparison instead of reading
    // past the buffer.
    T value = 0;
    if (at >= 0 && at + static_cast<int>(sizeof(T)) <= bytes.size()) {
        // memcpy copies byte by byte, so offsets that are not aligned for T are read correctly.
        std::memcpy(&value, bytes.constData() + at, sizeof(T));
    }
    // qFromLittleEndian changes nothing on little-endian hosts and swaps the bytes on big-endian
    // ones.
    return qFromLittleEndian(value);
}
quint32 U32(const QByteArray& bytes, int at) {
    return LittleEndianAt<quint32>(bytes, at);
}
quint16 U16(const QByteArray& bytes, int at) {
    return LittleEndianAt<quint16>(bytes, at);
}

} // namespace

class TestChartReport : public QObject {
    Q_OBJECT

private slots:
    // Windows closed during a test are deleted before the next test starts.
    void cleanup() { DeleteClosedWindows(); }
    void oneRowGivesOnePointPerSeriesAndOneBlock() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.085)});
        ShowChart(window, 900);
        TPairChart* chart = ChartOf(window);
        // Series 0, 1 and 2 hold Current, Highest and Lowest; for 1.085 the step is 0.001085.
        QCOMPARE(Ys(SeriesOf(chart, 0)), QList<qreal>{1.085});
        QCOMPARE(Ys(SeriesOf(chart, 1)), QList<qreal>{1.085 + 9 * 0.001085});
        QCOMPARE(Ys(SeriesOf(chart, 2)), QList<qreal>{1.085 - 8 * 0.001085});
        QCOMPARE(chart->PointLabels(), QStringList{ShortDate({2024, 3, 4})});
        // One label per point: the chart's own list is what the axis shows.
        QCOMPARE(VisibleAxisLabels(chart), chart->PointLabels());
        // A flat history still gets a price axis around it.
        QVERIFY(PriceAxisOf(chart)->min() < 1.085 - 8 * 0.001085);
        // Padding the price axis keeps a single-point history off the edges of the plot.
        QVERIFY(PriceAxisOf(chart)->max() > 1.085 + 9 * 0.001085);

        // The tool button both writes the report and opens it, which ShellOpened records.
        window->ToolHTMLClick();
        TReport report;
        ReadReport(program.Html(), report);
        // Stops here when ReadReport has failed, since report may then be incomplete.
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(report.Blocks.size(), 1);
        QCOMPARE(report.Heading(0), ShortDate({2024, 3, 4}) + QStringLiteral(" - 09:30"));
        // No JPY in the pair, so four decimals: 1.085 reads 1.0850.
        QCOMPARE(report.Blocks[0][6], QStringLiteral("Current price ...................... <B>1.0850</B><BR>"));
        // BuySig is 1.085 - 4 × 0.001085 = 1.08066, rounded to four decimals as 1.0807.
        QCOMPARE(report.Blocks[0][15], QStringLiteral("1.0807</SPAN><BR><BR>")); // the buy signal
        QCOMPARE(report.Lines[1], QStringLiteral("TALVERO - EUR/USD</TITLE></HEAD><BODY link=\"blue\" vlink=\"blue\" "
                                                 "alink=\"blue\">"));
        QCOMPARE(report.Lines[5],
                 QStringLiteral("<IMG SRC=\"") + program.Picture() + QStringLiteral("\"><BR clear=\"all\"><BR>"));
        // ShellOpened lists each path the program asked the shell to open, in order.
        QCOMPARE(program.Folder.ShellOpened, QStringList{program.Html()});
    }

    void threeDaysRunOldestToNewestOnTheChartAndNewestFirstInTheReport() {
        TProgram program;
        // Stored out of order: the table orders them.
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 5}, "1000", 1.2),
                                                                    Record("EUR/USD", {2024, 3, 3}, "1000", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 4}, "1000", 1.3)});
        ShowChart(window, 900);
        TPairChart* chart = ChartOf(window);
        const QStringList oldestFirst{ShortDate({2024, 3, 3}), ShortDate({2024, 3, 4}), ShortDate({2024, 3, 5})};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Xs(SeriesOf(chart, i)), (QList<qreal>{0, 1, 2}));
        }
        // In date order the currents are 1.1 (3rd), 1.3 (4th) and 1.2 (5th), whatever the storing
        // order.
        QCOMPARE(Ys(SeriesOf(chart, 0)), (QList<qreal>{1.1, 1.3, 1.2}));
        QCOMPARE(chart->PointLabels(), oldestFirst);
        QCOMPARE(VisibleAxisLabels(chart), oldestFirst);

        window->WriteHtmlReport();
        TReport report;
        ReadReport(program.Html(), report);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(report.Blocks.size(), 3);
        for (int block = 0; block < 3; ++block) {
            // Block 0 is the newest record, so block b takes the label at 2 - b of the
            // oldest-first list.
            QCOMPARE(report.Heading(block), oldestFirst[2 - block] + QStringLiteral(" - 10:00"));
        }
    }

    void rowsOfOneDayShareTheirLabel() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "1400", 1.2),
                                                                    Record("EUR/USD", {2024, 3, 4}, "0930", 1.1)});
        ShowChart(window, 900);
        TPairChart* chart = ChartOf(window);
        const QString day = ShortDate({2024, 3, 4});
        QCOMPARE(chart->PointLabels(), (QStringList{day, day}));
        // Within one day the rows follow their time.
        QCOMPARE(Ys(SeriesOf(chart, 0)), (QList<qreal>{1.1, 1.2})); // 09:30 before 14:00
        QCOMPARE(VisibleAxisLabels(chart), (QStringList{day, day}));
    }

    void reportWidthFollowsTheShownChart_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("narrow window: the least width") << 500;
        QTest::newRow("wide window: the chart's width") << 1000;
    }

    void reportWidthFollowsTheShownChart() {
        QFETCH(int, windowWidth);
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 5}, "0930", 1.2)});
        ShowChart(window, windowWidth);
        const int chartWidth = ChartOf(window)->width();
        // The chart fills the window apart from a frame of under 20 pixels.
        QVERIFY(chartWidth > windowWidth - 20 && chartWidth <= windowWidth);
        window->WriteHtmlReport();
        TReport report;
        ReadReport(program.Html(), report);
        if (QTest::currentTestFailed()) {
            return;
        }
        // At 500 the report takes its least width, 680; at 1000 the chart is wider than that and
        // its width is used.
        const int expected = windowWidth == 500 ? 680 : chartWidth;
        QCOMPARE(report.Blocks.size(), 2);
        QCOMPARE(report.Width(0), expected);
        QCOMPARE(report.Width(1), expected);
        // The picture is the chart at the size it has on screen.
        QCOMPARE(QImage(program.Picture()).size(), ChartOf(window)->size());
    }

    void hiddenChartKeepsItsWidthAndIsStillRefreshed() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 5}, "0930", 1.2)});
        window->resize(1000, 600);
        QCoreApplication::processEvents();
        TPairChart* chart = ChartOf(window);

        // Never shown: the first width, and series filled by the report itself.
        QVERIFY(chart->isHidden());
        // A chart never shown keeps its first width, and its series stay empty until something
        // fills them.
        QCOMPARE(chart->width(), 466);
        QCOMPARE(SeriesOf(chart, 0)->count(), 0);
        window->WriteHtmlReport();
        // Writing the report filled the series even though the chart is still hidden.
        QCOMPARE(Ys(SeriesOf(chart, 0)), (QList<qreal>{1.1, 1.2}));
        TReport report;
        ReadReport(program.Html(), report);
        if (QTest::currentTestFailed()) {
            return;
        }
        // 466 is below the least report width, so the report uses 680.
        QCOMPARE(report.Width(0), 680);
        const QImage firstPicture(program.Picture());
        QCOMPARE(firstPicture.size(), QSize(466, 200));
        // Both sides are brought to one format so the comparison is of pixels alone.
        QCOMPARE(firstPicture, chart->Picture().convertToFormat(QImage::Format_RGB32));
        QVERIFY(chart->isHidden());
        QCOMPARE(chart->width(), 466);
        // Drawn, not an empty panel: the lines and the legend are in it.
        bool yellow = false;
        bool cyan = false;
        for (int y = 0; y < firstPicture.height(); ++y) {
            for (int x = 0; x < firstPicture.width(); ++x) {
                // Yellow is the Current line and this cyan is the legend box, as
                // chartLooksAsTheTraderKnowsIt checks.
                yellow = yellow || firstPicture.pixelColor(x, y) == QColor(255, 255, 0);
                cyan = cyan || firstPicture.pixelColor(x, y) == QColor(128, 255, 255);
            }
        }
        QVERIFY(yellow && cyan);

        // Shown wide, hidden, then the window narrowed: the chart keeps the width it was shown with.
        ShowChart(window, 1000);
        const int shownWidth = chart->width();
        window->ToolChartClick();
        QVERIFY(chart->isHidden());
        window->resize(500, 600);
        QCoreApplication::processEvents();
        // Narrowing the window while the chart is hidden does not change the chart's width.
        QCOMPARE(chart->width(), shownWidth);
        program.Dm.StoreRecord(*window->Table(), Record("EUR/USD", {2024, 3, 6}, "0930", 1.3));
        window->WriteHtmlReport();
        // The record stored while the chart was hidden reaches the series when the report is
        // written.
        QCOMPARE(Ys(SeriesOf(chart, 0)), (QList<qreal>{1.1, 1.2, 1.3}));
        TReport second;
        ReadReport(program.Html(), second);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(second.Width(0), shownWidth);
        // The picture keeps the shown width and the hidden chart's 200-pixel height.
        QCOMPARE(QImage(program.Picture()).size(), QSize(shownWidth, 200));
    }

    void currentRowStays_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("report");
        // Each row from 1 to 3 is tried with a chart refresh and with a report, six cases in all.
        for (const int row : {1, 2, 3}) {
            QTest::addRow("chart refresh, row %d", row) << row << false;
            QTest::addRow("report, row %d", row) << row << true;
        }
    }

    void currentRowStays() {
        QFETCH(int, row);
        QFETCH(bool, report);
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 5}, "0930", 1.2),
                                                                    Record("EUR/USD", {2024, 3, 6}, "0930", 1.3)});
        ShowChart(window, 900);
        QTableView* grid = Child<QTableView>(*window, "Grid");
        // RecNo counts from 1 and model rows from 0, hence row - 1; column 2 stands for any cell
        // of the row.
        grid->setCurrentIndex(grid->model()->index(row - 1, 2)); // as a click on the row
        QCOMPARE(window->Table()->RecNo(), row);
        // The spy starts after the grid was placed, so it counts only moves caused by the refresh
        // or report.
        QSignalSpy gridMoves(grid->selectionModel(), &QItemSelectionModel::currentRowChanged);

        if (report) {
            window->WriteHtmlReport();
        } else {
            window->RefreshChart();
        }
        QCoreApplication::processEvents();
        // Filling the chart walks over every record, yet the grid never saw the current row
        // change.
        QCOMPARE(gridMoves.count(), 0); // the grid never followed the walk
        QCOMPARE(grid->currentIndex().row(), row - 1);
        QCOMPARE(window->Table()->RecNo(), row);
        QVERIFY(!window->Table()->ControlsDisabled());
        // Status panel 1 shows the current record's number out of the record count.
        QCOMPARE(Child<TStatusPanelBar>(*window, "sbar")->PanelText(1), QStringLiteral("%1 of 3").arg(row));
        QCOMPARE(SeriesOf(ChartOf(window), 0)->count(), 3);
    }

    void secondReportOverwritesBothFiles() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 5}, "0930", 1.2)});
        ShowChart(window, 900);
        window->WriteHtmlReport();
        // The first picture is kept to show that the second one replaces it.
        const QByteArray firstPicture = ReadBytes(program.Picture());
        program.Dm.StoreRecord(*window->Table(), Record("EUR/USD", {2024, 3, 6}, "0930", 1.4));
        window->RefreshChart();
        window->WriteHtmlReport();

        TReport report;
        ReadReport(program.Html(), report);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(report.Blocks.size(), 3);
        QCOMPARE(report.Heading(0), ShortDate({2024, 3, 6}) + QStringLiteral(" - 09:30"));
        const QByteArray secondPicture = ReadBytes(program.Picture());
        // Same chart size gives the same file size; the new point makes the bytes differ.
        QCOMPARE(secondPicture.size(), firstPicture.size());
        QVERIFY(secondPicture != firstPicture);
        QCOMPARE(QImage(program.Picture()), ChartOf(window)->Picture().convertToFormat(QImage::Format_RGB32));
        // Both files were replaced whole: no temporary files stay behind (the pair's lock file always stays).
        QCOMPARE(QDir(program.Folder.Path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"EURUSD.kvt", "EURUSD.kvt.lock", "talvero.bmp", "talvero.htm"}));
        // Each report is opened once, so two reports give the same path twice.
        QCOMPARE(program.Folder.ShellOpened, (QStringList{program.Html(), program.Html()}));
    }

    void pricesHaveThePairsDecimals_data() {
        QTest::addColumn<QString>("pair");
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("decimals");
        // JPY pairs take two decimals, other pairs four.
        QTest::newRow("USD/JPY") << QStringLiteral("USD/JPY") << 149.8 << 2;
        QTest::newRow("GBP/CHF") << QStringLiteral("GBP/CHF") << 1.131 << 4;
    }

    void pricesHaveThePairsDecimals() {
        QFETCH(QString, pair);
        QFETCH(double, current);
        QFETCH(int, decimals);
        TProgram program;
        const QByteArray name = pair.toLatin1();
        TfBrowse* window = program.Open(pair, {Record(name.constData(), {2024, 3, 4}, "0930", current),
                                               Record(name.constData(), {2024, 3, 5}, "0930", current * 1.01)});
        window->WriteHtmlReport();
        TReport report;
        ReadReport(program.Html(), report);
        if (QTest::currentTestFailed()) {
            return;
        }
        // A number is a digit, more digits or commas, a dot, then the decimals that are captured.
        static const QRegularExpression price(QStringLiteral("\\d[\\d,]*\\.(\\d+)"));
        for (const QStringList& block : report.Blocks) {
            int prices = 0;
            // The first three lines of a block (table start and heading) are skipped, so the date
            // and time are not counted as prices.
            for (const QString& line : block.mid(3)) {
                for (const QRegularExpressionMatch& match : price.globalMatch(line)) {
                    QCOMPARE(match.captured(1).size(), decimals);
                    ++prices;
                }
            }
            // Twelve prices per block: current, highest, lowest, the three earlier prices, and buy
            // and sell with signal, stop and limit each.
            QCOMPARE(prices, 12);
        }
        // Blocks are newest first, so block 1 is the record at current; 149.8 with two decimals
        // reads 149.80.
        QCOMPARE(report.Blocks[1][6], QStringLiteral("Current price ...................... <B>%1</B><BR>")
                                          .arg(QLocale::c().toString(current, 'f', decimals)));
    }

    void pictureIsAWindowsBitmapOfTheChart() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 5}, "0930", 1.2)});
        // The width 777 is chosen to be odd, so pixel rows need padding to a multiple of four
        // bytes.
        ShowChart(window, 777);
        window->WriteHtmlReport();
        const QByteArray bmp = ReadBytes(program.Picture());
        const QSize size = ChartOf(window)->size();
        QVERIFY(bmp.size() > 54);
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        // Offset 2 holds the total file size, offset 10 the start of the pixel data.
        QCOMPARE(U32(bmp, 2), quint32(bmp.size()));
        const quint32 offset = U32(bmp, 10);
        // Offset 14 holds the size of the information header; 40 or more means width and height
        // follow at 18 and 22.
        QVERIFY(U32(bmp, 14) >= 40); // the information header
        QCOMPARE(qint32(U32(bmp, 18)), size.width());
        // A negative height marks rows stored top to bottom, so only the magnitude is compared.
        QCOMPARE(std::abs(qint32(U32(bmp, 22))), size.height());
        QCOMPARE(U16(bmp, 26), quint16(1));  // planes
        QCOMPARE(U16(bmp, 28), quint16(24)); // bits per pixel
        QCOMPARE(U32(bmp, 30), quint32(0));  // uncompressed
        // Each row of three bytes per pixel is rounded up to four: a width of 759 gives 2277
        // bytes, padded to 2280.
        QCOMPARE(quint32(bmp.size()), offset + quint32((size.width() * 3 + 3) / 4 * 4 * size.height()));
        // What the picture shows is what the chart shows.
        QTest::qWait(20);
        QCOMPARE(QImage(program.Picture()), ChartOf(window)->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    void textsFromTheDataFileAreEscaped() {
        TProgram program;
        // A data file with a TIME column wide enough for markup; the time mask shows its first four characters.
        TMemTable crafted;
        for (const QString& name : SignalColumnNames()) {
            if (name == ColumnName(TSignalColumnId::Date)) {
                // Date and Time are set up as their own types so the file reads into the program's
                // table, with a 40-character Time holding markup.
                crafted.AddField({.Name = name, .Type = TFieldType::Date, .Required = true});
            } else if (name == ColumnName(TSignalColumnId::Time)) {
                crafted.AddField({.Name = name, .Type = TFieldType::String, .Size = 40, .Required = true});
            } else {
                crafted.AddField({.Name = name, .Type = TFieldType::Float, .Required = true});
            }
        }
        crafted.Open();
        const struct {
            int Day;
            const char* Time;
        } rows[] = {{4, "<script>&\"x\""}, {3, "\"&<>"}};
        for (const auto& row : rows) {
            crafted.Append();
            crafted.SetValue(ColumnName(TSignalColumnId::Date),
                             static_cast<double>(DayCountOf(QDate(2024, 3, row.Day))));
            crafted.SetValue(ColumnName(TSignalColumnId::Time), QString::fromLatin1(row.Time));
            // Every field after Date and Time is a price and gets 1.1.
            for (int field = 2; field < crafted.FieldCount(); ++field) {
                crafted.SetValue(field, 1.1);
            }
            crafted.Post();
        }
        // The file is written straight to the pair's data file before the window opens, so the
        // window reads these texts as they are.
        crafted.DefaultFormat().WriteTableFile(crafted, CurrencyFilePath(QStringLiteral("EUR/USD")));

        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"));
        QCOMPARE(window->Table()->RecordCount(), 2);
        window->WriteHtmlReport();
        TReport report;
        ReadReport(program.Html(), report);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(report.Blocks.size(), 2);
        // The mask shows "<scr" as "<s:cr", escaped to "&lt;s:cr"; the second row's "\"&<>"
        // becomes "\"&:<>", escaped as below.
        QCOMPARE(report.Heading(0), ShortDate({2024, 3, 4}) + QStringLiteral(" - &lt;s:cr"));
        QCOMPARE(report.Heading(1), ShortDate({2024, 3, 3}) + QStringLiteral(" - &quot;&amp;:&lt;&gt;"));
        // Neither unescaped form appears anywhere in the file.
        QVERIFY(!report.Bytes.contains("<s:"));
        QVERIFY(!report.Bytes.contains("\"&:"));
    }

    void failedWriteStopsTheReport_data() {
        QTest::addColumn<QString>("blocked");
        QTest::newRow("picture") << QStringLiteral("talvero.bmp");
        QTest::newRow("report") << QStringLiteral("talvero.htm");
    }

    void failedWriteStopsTheReport() {
        QFETCH(QString, blocked);
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 5}, "0930", 1.2),
                                                                    Record("EUR/USD", {2024, 3, 6}, "0930", 1.3)});
        // Another program's folder of the same name stands where the file goes.
        QVERIFY(QDir(program.Folder.Path()).mkdir(blocked));
        QTableView* grid = Child<QTableView>(*window, "Grid");
        // Row index 1 is record 2, which the failed report must leave current.
        grid->setCurrentIndex(grid->model()->index(1, 2));

        QString message;
        try {
            window->WriteHtmlReport();
        } catch (const TFailure& failure) {
            message = failure.Message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\"").arg(program.Folder.FilePath(blocked))),
                 qPrintable(message));
        QCOMPARE(window->Table()->RecNo(), 2);
        QVERIFY(!window->Table()->ControlsDisabled());
        QCOMPARE(grid->currentIndex().row(), 1);
        // A failed write opens nothing in the shell.
        QVERIFY(program.Folder.ShellOpened.isEmpty());
        // The picture comes first: a failed picture leaves no report behind.
        QVERIFY(!QFileInfo(program.Html()).isFile());
        // The picture exists only when the report file, written after it, was the one blocked.
        QCOMPARE(QFileInfo(program.Picture()).isFile(), blocked == QLatin1String("talvero.htm"));
    }

    void chartLooksAsTheTraderKnowsIt() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1)});
        TPairChart* chart = ChartOf(window);
        // A title set beforehand is cleared once the chart is shown.
        chart->chart()->setTitle(QStringLiteral("left over"));
        ShowChart(window, 900);
        QVERIFY(chart->chart()->title().isEmpty());
        const struct {
            const char* Name;
            QColor Color;
        } series[] = {{"Current", QColor(255, 255, 0)},
                      {"Highest (24hrs)", QColor(255, 0, 0)},
                      {"Lowest (24hrs)", QColor(0, 128, 0)}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(SeriesOf(chart, i)->name(), QString::fromLatin1(series[i].Name));
            QCOMPARE(SeriesOf(chart, i)->pen().color(), series[i].Color);
            QCOMPARE(SeriesOf(chart, i)->pen().width(), 3);
            QVERIFY(!SeriesOf(chart, i)->pointsVisible());
        }
        QCOMPARE(chart->chart()->backgroundBrush().color(), QColor(192, 192, 192));
        QCOMPARE(DateAxisOf(chart)->gridLinePen().color(), QColor(64, 0, 64));
        QCOMPARE(PriceAxisOf(chart)->gridLinePen().color(), QColor(64, 0, 64));
        QCOMPARE(DateAxisOf(chart)->linePen().width(), 1);
        // The legend box is cyan, lies within the chart at the right and keeps clear of the plot.
        QGraphicsRectItem* legendBox = nullptr;
        // The last rectangle item among the chart's children is taken as the legend box.
        for (QGraphicsItem* item : chart->chart()->childItems()) {
            if (auto* box = qgraphicsitem_cast<QGraphicsRectItem*>(item)) {
                legendBox = box;
            }
        }
        QVERIFY(legendBox != nullptr);
        QCOMPARE(legendBox->brush().color(), QColor(128, 255, 255));
        const QRectF legend = chart->chart()->legend()->geometry();
        QVERIFY(legend.left() > chart->chart()->plotArea().right());
        QVERIFY(legend.right() <= chart->width());
        // The legend's top is 13% down the chart, rounded down: a chart 600 high puts it at 78.
        QCOMPARE(legend.top(), std::floor(chart->chart()->size().height() * 0.13));
    }

    void manyDatesAreThinnedUntilZoomedIn() {
        TProgram program;
        QList<TSignalRec> records;
        // 128 records, two a day over 64 days, the current rising by 0.001 each.
        for (int i = 0; i < 128; ++i) {
            records << Record("EUR/USD", QDate(2024, 1, 1).addDays(i / 2), i % 2 == 0 ? "0930" : "1500",
                              1.1 + i * 0.001);
        }
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), records);
        ShowChart(window, 1000);
        TPairChart* chart = ChartOf(window);
        QCOMPARE(chart->PointLabels().size(), 128);

        // Pixels per point: the plot width over the span of x values in view.
        const qreal pointWidth = chart->chart()->plotArea().width() / (chart->LastShown() - chart->FirstShown());
        const QFontMetricsF metrics(DateAxisOf(chart)->labelsFont());
        const QList<int> labelled = chart->LabelledPoints();
        // 128 labels cannot all fit, so the chart thins them to between 4 and 31, always keeping
        // the newest point.
        QVERIFY(labelled.size() > 3 && labelled.size() < 32);
        QCOMPARE(labelled.last(), 127);
        for (qsizetype i = 1; i < labelled.size(); ++i) {
            // The space between two labelled points must hold the later label's text.
            const qreal room = (labelled[i] - labelled[i - 1]) * pointWidth;
            QVERIFY2(room >= metrics.horizontalAdvance(chart->PointLabels()[labelled[i]]),
                     qPrintable(QStringLiteral("%1 px between two dates").arg(room)));
        }
        QStringList expected;
        for (int i : labelled) {
            expected << chart->PointLabels()[i];
        }
        QCOMPARE(VisibleAxisLabels(chart), expected);

        // Six points in view have room for every date; the repeated days keep apart on the axis.
        chart->ShowPoints(99.5, 105.5);
        QTest::qWait(20);
        QCOMPARE(chart->LabelledPoints(), (QList<int>{100, 101, 102, 103, 104, 105}));
        // Each day appears twice, yet every point has its own label on the axis.
        QCOMPARE(VisibleAxisLabels(chart), chart->PointLabels().mid(100, 6));
    }

    void mouseZoomsAndScrollsSideways() {
        TProgram program;
        QList<TSignalRec> records;
        for (int i = 0; i < 20; ++i) {
            records << Record("EUR/USD", QDate(2024, 1, 1).addDays(i), "0930", 1.1 + (i % 5) * 0.01);
        }
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), records);
        ShowChart(window, 1000);
        TPairChart* chart = ChartOf(window);
        QWidget* viewport = chart->viewport();
        const QRect plot = PlotInViewport(chart);
        const qreal priceLow = PriceAxisOf(chart)->min();
        const qreal priceHigh = PriceAxisOf(chart)->max();
        // A point at the given share of the plot's width, halfway down it.
        auto at = [&](qreal share) {
            return QPoint(plot.left() + qRound(plot.width() * share), plot.center().y());
        };
        auto drag = [&](Qt::MouseButton button, QPoint from, QPoint to) {
            QTest::mousePress(viewport, button, {}, from);
            // The move halfway lets the chart see a drag under way, not a jump from press to
            // release.
            QTest::mouseMove(viewport, (from + to) / 2);
            QTest::mouseMove(viewport, to);
            QTest::mouseRelease(viewport, button, {}, to);
        };

        // Dragging over a quarter of the dates zooms in on them.
        QVERIFY(!chart->IsZoomed());
        drag(Qt::LeftButton, at(0.25), at(0.5));
        QVERIFY(chart->IsZoomed());
        // Unzoomed, x runs from -0.5 to 19.5, 20 wide; a quarter and a half across are 4.5 and
        // 9.5.
        QVERIFY(qAbs(chart->FirstShown() - (-0.5 + 20 * 0.25)) < 0.2);
        QVERIFY(qAbs(chart->LastShown() - (-0.5 + 20 * 0.5)) < 0.2);

        // The wheel and a drag with the right button move the dates sideways, by the same width.
        const qreal shown = chart->LastShown() - chart->FirstShown();
        qreal first = chart->FirstShown();
        // An angle delta of -120 is one notch of the wheel turned toward the user.
        QWheelEvent wheel(at(0.5), viewport->mapToGlobal(at(0.5)), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QVERIFY(chart->FirstShown() > first);
        first = chart->FirstShown();
        drag(Qt::RightButton, at(0.6), at(0.4));
        // Dragging right to left by 0.2 of the plot moves the view 0.2 of its span later: 1 point
        // when 5 are shown.
        QVERIFY(qAbs(chart->FirstShown() - (first + shown * 0.2)) < 0.2);
        QVERIFY(qAbs(chart->LastShown() - chart->FirstShown() - shown) < 1e-9);
        // ... up to the newest point and no further.
        for (int i = 0; i < 20; ++i) {
            QApplication::sendEvent(viewport, &wheel);
        }
        // The newest point is 19, and the view ends half a point past it.
        QCOMPARE(chart->LastShown(), 19.5);
        QCOMPARE(PriceAxisOf(chart)->min(), priceLow); // no vertical scrolling or zoom
        QCOMPARE(PriceAxisOf(chart)->max(), priceHigh);

        // Dragging backwards shows every point again; a refresh does so too.
        drag(Qt::LeftButton, at(0.5), at(0.3));
        QVERIFY(!chart->IsZoomed());
        drag(Qt::LeftButton, at(0.1), at(0.2));
        QVERIFY(chart->IsZoomed());
        window->RefreshChart();
        QVERIFY(!chart->IsZoomed());
        // The right button belongs to the chart: the frame's currency popup does not come up over it.
        QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, at(0.5), viewport->mapToGlobal(at(0.5)));
        // The event goes straight to the viewport, as a right click would send it.
        QApplication::sendEvent(viewport, &menuRequest);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }
};

// The written report opened in headless Chromium: it must show one table per record at the report width,
// and the chart picture loaded whole at its own size, pixel for pixel.
class TestReportInBrowser : public QObject {
    Q_OBJECT

    // Runs Chromium on url with a profile of its own; the standard output.
    static QByteArray RunChromium(const QStringList& arguments) {
        // Each run gets a fresh profile, deleted when profile goes out of scope.
        QTemporaryDir profile;
        QProcess chromium;
        chromium.setProcessChannelMode(QProcess::SeparateChannels);
        chromium.start(
            QStandardPaths::findExecutable(QStringLiteral("chromium")),
            QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                        QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
                        QStringLiteral("--force-device-scale-factor=1"), QStringLiteral("--force-color-profile=srgb")} +
                arguments);
        // After 90 seconds Chromium is killed and no output is returned, so the caller's checks
        // fail instead of hanging.
        if (!chromium.waitForFinished(90000)) {
            chromium.kill();
            chromium.waitForFinished();
            qWarning("chromium did not finish");
            return {};
        }
        return chromium.readAllStandardOutput();
    }

private slots:
    void cleanup() { DeleteClosedWindows(); }

    void reportRendersInChromium() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"), {Record("EUR/USD", {2024, 3, 4}, "0930", 1.1),
                                                                    Record("EUR/USD", {2024, 3, 4}, "1500", 1.15),
                                                                    Record("EUR/USD", {2024, 3, 5}, "0930", 1.2)});
        ShowChart(window, 900);
        window->WriteHtmlReport();
        const QSize picture = ChartOf(window)->size();
        // The report is never narrower than 680 pixels.
        const int reportWidth = std::max(picture.width(), 680);

        // The report in a frame of a page that measures it once everything has loaded.
        QTemporaryDir work;
        const QString page = work.filePath(QStringLiteral("measure.html"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The report sits in a 1200-pixel frame; once it has loaded, the script writes its
        // measurements into the pre element, which the dumped DOM then holds.
        file.write(QStringLiteral(R"(<!DOCTYPE html><html><body style="margin:0">
<iframe id="report" src="%1" style="border:0;width:1200px;height:20000px"></iframe>
<pre id="result">not loaded</pre>
<script>
const frame = document.getElementById('report');
frame.addEventListener('load', () => {
  const doc = frame.contentDocument;
  const img = doc.images[0];
  const box = img.getBoundingClientRect();
  const tables = Array.from(doc.querySelectorAll('table'));
  document.getElementById('result').textContent = 'tables=' + tables.length +
    ' loaded=' + (img.complete && img.naturalWidth > 0) + ' natural=' + img.naturalWidth + 'x' + img.naturalHeight +
    ' shown=' + Math.round(box.width) + 'x' + Math.round(box.height) +
    ' widths=' + tables.map(t => Math.round(t.getBoundingClientRect().width)).join(',');
});
</script></body></html>)")
                       .arg(QUrl::fromLocalFile(program.Html()).toString())
                       .toUtf8());
        file.close();
        // Without file access from files, the page could not read the frame's document from a file
        // URL.
        const QByteArray dom = RunChromium({QStringLiteral("--allow-file-access-from-files"),
                                            QStringLiteral("--dump-dom"), QUrl::fromLocalFile(page).toString()});
        static const QRegularExpression result(QStringLiteral("<pre id=\"result\">([^<]*)</pre>"));
        const QString measured = result.match(QString::fromUtf8(dom)).captured(1);
        const QString width = QString::number(reportWidth);
        // Three tables, the image loaded, shown at its natural size equal to the picture's, and
        // every table at the report width.
        QCOMPARE(measured, QStringLiteral("tables=3 loaded=true natural=%1x%2 shown=%1x%2 widths=%3,%3,%3")
                               .arg(picture.width())
                               .arg(picture.height())
                               .arg(width));

        // On screen, the picture is there pixel for pixel.
        const QString shot = work.filePath(QStringLiteral("report.png"));
        // A 1200 by 900 window matches the frame width used for measuring.
        RunChromium({QStringLiteral("--window-size=1200,900"), QStringLiteral("--screenshot=") + shot,
                     QUrl::fromLocalFile(program.Html()).toString()});
        const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
        const QImage chart = QImage(program.Picture()).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!screen.isNull(), "chromium wrote no screenshot");
        // Found by its middle row, which crosses the axis, the lines and the legend.
        const int middle = chart.height() / 2;
        const QImage key = chart.copy(0, middle, chart.width(), 1);
        QPoint found(-1, -1);
        // Starting at middle keeps the found top at or below 0, and the bound keeps the whole
        // picture within the screenshot.
        for (int y = middle; y + chart.height() - middle <= screen.height() && found.x() < 0; ++y) {
            for (int x = 0; x + chart.width() <= screen.width(); ++x) {
                // The first pixel is checked before copying a whole row, which keeps the search
                // fast.
                if (screen.pixel(x, y) == key.pixel(0, 0) && screen.copy(x, y, chart.width(), 1) == key) {
                    found = QPoint(x, y - middle);
                    break;
                }
            }
        }
        QVERIFY2(found.x() >= 0, "the chart picture is not on the rendered page");
        // The key row only locates the picture; the whole rectangle must then match.
        QCOMPARE(screen.copy(QRect(found, chart.size())), chart);
    }
};

int main(int argc, char** argv) {
    // Must run before QApplication is created, which reads the locale settings.
    UseTestLocale();
    QApplication app(argc, argv);
    QStringList arguments = app.arguments();
    // The option is removed so QTest does not reject it as unknown.
    if (arguments.removeAll(QStringLiteral("--browser")) > 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
            std::puts("SKIP: chromium is not installed");
            // 77 is the conventional skip status of Automake-style test harnesses.
            return 77;
        }
        TestReportInBrowser test;
        return QTest::qExec(&test, arguments);
    }
    TestChartReport test;
    return QTest::qExec(&test, arguments);
}

#include "tst_ChartReport.moc"

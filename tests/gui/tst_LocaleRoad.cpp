// A trader's road on a desktop whose numbers and dates are not the C locale's: run by CTest under German and
// French settings with their C library locales, as QApplication takes them from the environment. Every price
// shows with the user's separators and every digit; typed prices with a comma are stored exactly.

#include "CoreTestSupport.h"
#include "GuiTestSupport.h"
#include "TApplication.h"
#include "TMemTable.h"
#include "TNumEdit.h"
#include "TPairChart.h"
#include "TSignalRec.h"
#include "TestFiles.h"
#include "fmBrowse.h"
#include "fmInput.h"
#include "fmMain.h"
#include "uDM.h"
#include "uDayCount.h"
#include "uForexAPI.h"
#include "uImageList.h"
#include "uLastInput.h"
#include "uSignalColumns.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCategoryAxis>
#include <QDate>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <clocale>
#include <memory>

namespace {

struct TDesktop {
    const char* Locale;
    const char16_t* Price;      // 1234.5 in a 4-decimal pair's grid
    const char16_t* SmallPrice; // 1.2345
    const char16_t* Date;       // 13 December 2025
    QChar Decimal;
};

const TDesktop Desktops[] = {
    {"de_DE", u"1.234,5000", u"1,2345", u"13.12.2025", u','},
    {"fr_FR", u"1\u202f234,5000", u"1,2345", u"13/12/2025", u','},
};

const TDesktop& ThisDesktop() {
    const QString name = QLocale::system().name();
    for (const TDesktop& desktop : Desktops) {
        if (name == QLatin1String(desktop.Locale)) {
            return desktop;
        }
    }
    qFatal("run under one of the desktops' locales, not %s", qPrintable(name));
}

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

TSignalRec StoredRecord(const char* time, double current, double highest) {
    TSignalRec rec = MakeEmptySignalRec("EUR/USD");
    rec.Date = static_cast<double>(DayCountOf(QDate(2025, 12, 13)));
    WriteShortText(rec.Time, time);
    rec.Current = current;
    rec.Highest = highest;
    rec.Lowest = 1.0001;
    rec.Price24 = 1.1;
    rec.Price48 = 1.12;
    rec.Price64 = 1.123;
    rec.BuySig = 1.2001;
    rec.BuyStop = 1.1999;
    rec.BuyLimit = 1.3;
    rec.SellSig = 1.2002;
    rec.SellStop = 1.3001;
    rec.SellLimit = 1.0999;
    return rec;
}

double Price(const TMemTable& table, TSignalColumnId id) {
    return AsDouble(table.Value(table.FieldByName(ColumnName(id))));
}

} // namespace

class TestLocaleRoad : public QObject {
    Q_OBJECT

    // The generator's wait in ticks of milliseconds instead of seconds, for every test.
    const TServicesScope FQuickTicks{WithTickInterval(std::chrono::milliseconds(1))};

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        TApplication::ApplyProgramStyle();
        // The road means something only where the C library writes the desktop's decimal separator too.
        QCOMPARE(QString::fromUtf8(std::localeconv()->decimal_point), QString(ThisDesktop().Decimal));
    }

    void pricesShowStoreAndReportWithTheUsersSeparators() {
        const TDesktop& desktop = ThisDesktop();
        TTestProgram program;
        const TProgramFolder& folder = program.Folder;
        const TBoxRecorder& boxes = program.Boxes;
        Tdm& dm = program.Dm;
        TfMain& main = *program.Main;

        // A pair file with rows, as another instance or sigtool leaves it.
        {
            TMemTable* writer = dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
            QVERIFY(dm.StoreRecord(*writer, StoredRecord("0900", 1.2345, 1234.5)));
            QVERIFY(dm.StoreRecord(*writer, StoredRecord("1000", 0.5, 1.5)));
            dm.CloseCurrencyTable(writer);
        }
        TfBrowse* window = TfBrowse::OpenBrowseWindow(main, QStringLiteral("EUR/USD"));
        QVERIFY(window != nullptr);
        TMemTable& table = *window->Table();
        QCOMPARE(table.RecordCount(), 2);

        // The grid: the older row is second.
        auto* grid = Child<QTableView>(*window, "Grid");
        const QAbstractItemModel& model = *grid->model();
        QStringList row;
        for (int column = 0; column < model.columnCount(); ++column) {
            row << model.data(model.index(1, column)).toString();
        }
        QVERIFY2(row.contains(Text(desktop.Date)), qPrintable(row.join(u'|')));
        QVERIFY2(row.contains(Text(desktop.SmallPrice)), qPrintable(row.join(u'|')));
        QVERIFY2(row.contains(Text(desktop.Price)), qPrintable(row.join(u'|')));
        QVERIFY2(row.contains(QStringLiteral("1") + desktop.Decimal + QStringLiteral("2001")),
                 qPrintable(row.join(u'|')));

        // Show record: both signals above 0 open the read-only view with the stored prices.
        table.Last();
        bool readOnly = false;
        QString shownCurrent;
        double shownHighest = 0.0;
        WhenGeneratorOpens([&](TfInput& dialog) {
            readOnly = !Child<QPushButton>(dialog, "bSave")->isVisibleTo(&dialog);
            shownCurrent = Child<TNumEdit>(dialog, "eCurrent")->text();
            shownHighest = Child<TNumEdit>(dialog, "eHigh")->Value();
            Child<QPushButton>(dialog, "bClose")->click();
        });
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(readOnly);
        QCOMPARE(shownCurrent, Text(desktop.SmallPrice));
        QCOMPARE(shownHighest, 1234.5);

        // A new record typed with commas, computed after the wait and saved.
        WhenGeneratorOpens([&](TfInput& dialog) {
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            TypePrice(dialog, "eHigh", QStringLiteral("1,0912"));
            TypePrice(dialog, "eCurrent", QStringLiteral("1,085"));
            TypePrice(dialog, "eLow", QStringLiteral("1,0801"));
            TypePrice(dialog, "ePrice24", QStringLiteral("1.0833")); // the other key gives the same separator
            TypePrice(dialog, "ePrice48", QStringLiteral("1,0899"));
            TypePrice(dialog, "ePrice64", QStringLiteral("1,0777"));
            QCOMPARE(Child<TNumEdit>(dialog, "ePrice24")->text(), QStringLiteral("1") + desktop.Decimal + "0833");
            Child<QPushButton>(dialog, "bStart")->click();
            auto* save = Child<QPushButton>(dialog, "bSave");
            QVERIFY(save->isEnabled());
            QVERIFY(Child<TNumEdit>(dialog, "eSignalBuy")->Value() > 0.0);
            QVERIFY(!Child<TNumEdit>(dialog, "eSignalBuy")->text().contains(QString(2, desktop.Decimal)));
            save->click();
        });
        QTest::keyClick(grid, Qt::Key_Insert);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(table.RecordCount(), 3);

        // The stored bytes hold the typed prices exactly and the engine's signals for them.
        TMemTable* reread = dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
        QCOMPARE(reread->RecordCount(), 3);
        TSignalRec stored{};
        QVERIFY(dm.ReadCurrentRecord(*reread, stored, QStringLiteral("EUR/USD"))); // the newest: today's
        QCOMPARE(stored.Highest, 1.0912);
        QCOMPARE(stored.Current, 1.085);
        QCOMPARE(stored.Lowest, 1.0801);
        QCOMPARE(stored.Price24, 1.0833);
        QCOMPARE(stored.Price48, 1.0899);
        QCOMPARE(stored.Price64, 1.0777);
        TSignalRec expected = stored;
        expected.BuySig = expected.BuyStop = expected.BuyLimit = 0.0;
        expected.SellSig = expected.SellStop = expected.SellLimit = 0.0;
        QVERIFY(ComputeSignals(expected));
        QCOMPARE(stored.BuySig, expected.BuySig);
        QCOMPARE(stored.BuyStop, expected.BuyStop);
        QCOMPARE(stored.BuyLimit, expected.BuyLimit);
        QCOMPARE(stored.SellSig, expected.SellSig);
        QCOMPARE(stored.SellStop, expected.SellStop);
        QCOMPARE(stored.SellLimit, expected.SellLimit);
        // The rows stored before kept every price.
        reread->Last();
        QCOMPARE(Price(*reread, TSignalColumnId::Current), 1.2345);
        QCOMPARE(Price(*reread, TSignalColumnId::Highest), 1234.5);
        QCOMPARE(Price(*reread, TSignalColumnId::SellLimit), 1.0999);
        dm.CloseCurrencyTable(reread);

        // The last-input file: the user's decimal separator, no group separators.
        const QByteArray lastInput = ReadBytes(LastInputFilePath());
        QVERIFY2(lastInput.contains(QString(QStringLiteral("CURRENT=1") + desktop.Decimal + "085\n").toUtf8()),
                 lastInput.constData());
        QVERIFY2(lastInput.contains(QString(QStringLiteral("HIGH24=1") + desktop.Decimal + "0912\n").toUtf8()),
                 lastInput.constData());

        // The chart's price axis and the report.
        window->ToolChartClick();
        const QStringList labels = PriceAxisOf(Child<TPairChart>(*window, "chart"))->categoriesLabels();
        QVERIFY(labels.size() >= 2);
        const QRegularExpression price(
            QStringLiteral("^-?[0-9]+(%1[0-9]+)?$").arg(QRegularExpression::escape(QString(desktop.Decimal))));
        for (const QString& label : labels) {
            QVERIFY2(price.match(label).hasMatch(), qPrintable(labels.join(u' ')));
        }
        window->ToolHTMLClick();
        const QString report = QString::fromLatin1(ReadBytes(folder.FilePath(QStringLiteral("talvero.htm"))));
        QVERIFY(report.contains(Text(desktop.Date)));
        QVERIFY(report.contains(Text(desktop.SmallPrice)));
        QVERIFY(report.contains(QStringLiteral("1") + desktop.Decimal + "085"));
        QVERIFY(!report.contains(QString(2, desktop.Decimal)));
        QVERIFY(boxes.Messages.isEmpty());
        window->close();
        DeleteClosedWindows();
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestLocaleRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LocaleRoad.moc"

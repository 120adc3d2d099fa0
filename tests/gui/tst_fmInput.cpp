// The generator dialog driven as a user drives it: ShowGenerator runs modally while each test works the
// dialog from inside its loop (RunGenerator), with the engine library copied into a program folder of the
// test's own or left out.

#include "CoreTestSupport.h"
#include "GuiTestSupport.h"
#include "TDocumentView.h"
#include "TFindAnimation.h"
#include "TNumEdit.h"
#include "TSignalRec.h"
#include "TTimeEdit.h"
#include "TestFiles.h"
#include "WorkedExample.h"
#include "fmInput.h"
#include "uDisplayFormat.h"
#include "uForexAPI.h"
#include "uLastInput.h"
#include "uPlatform.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

using TEngine = TProgramFolder::TEngine;

// The twelve price edits that the tests check together: the six result edits (limit, signal and
// stop for buy, then for sell), followed by the six inputs in the order of InputEditNames. Loops
// over this list check, for example, that every one of them shows 0 on a new record and after
// Reset.
const char* const PriceEditNames[] = {"eLimitBuy", "eSignalBuy", "eStopBuy", "eLimitSell", "eSignalSell", "eStopSell",
                                      "eHigh",     "eCurrent",   "eLow",     "ePrice24",   "ePrice48",    "ePrice64"};
// The six input prices in their entry order. startNeedsSixPositivePricesAndSaveTheCurrentOne types
// one price per index and relies on eCurrent being at index 1 when it checks the moment Save turns
// on.
const char* const InputEditNames[] = {"eHigh", "eCurrent", "eLow", "ePrice24", "ePrice48", "ePrice64"};

// The worked example of GBP/CHF: current, highest, lowest, 24, 48 and 72 hours ago.
TSignalRec ExampleRecord(const char* pair = "GBP/CHF") {
    // Only the pair differs between calls, so a test can give the same prices to a pair unknown to
    // the engine or to a lower-case spelling of a known pair.
    return WorkedExampleRecord(pair);
}

// Turns the record's short time text back into a QString for comparison. A text that ReadShortText
// cannot read becomes "<bad>", which matches no expected time, so the comparison fails instead of
// reading an empty optional.
QString TimeOf(const TSignalRec& rec) {
    const auto text = ReadShortText(rec.Time);
    // The length is passed explicitly, so the string holds exactly the characters ReadShortText
    // returned.
    return text ? QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size())) : QStringLiteral("<bad>");
}

// isVisibleTo asks whether the widget would show while the dialog shows, regardless of whether the
// dialog window itself is still open. closeDuringTheWaitReturnsFalseAtOnce uses this to check
// GroupSig after the dialog has closed.
bool IsShown(const QWidget* widget, const QWidget& dialog) {
    return widget->isVisibleTo(&dialog);
}

// Tests that send key presses or wait for focus first make the dialog the active window. A dialog
// that never becomes active ends the whole run through qFatal, because every later key and focus
// check would then fail for an unrelated reason.
void Activate(QWidget& dialog) {
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog)) {
        qFatal("the generator dialog did not become active");
    }
}

} // namespace

// Each slot builds its own TProgramFolder, which sets whether the engine is present, absent or
// without exports, and then calls RunGenerator with a lambda that receives the shown dialog. A
// failed QVERIFY or QCOMPARE inside that lambda only returns from the lambda, not from the test.
// That is why every test checks QTest::currentTestFailed() after RunGenerator returns and before
// it looks at the result or at the record.
class TestGenerator : public QObject {
    Q_OBJECT

    // The generator's wait in ticks of milliseconds instead of seconds, for every test.
    const TServicesScope FQuickTicks{WithTickInterval(std::chrono::milliseconds(5))};

private slots:
    // Runs after each test function and each data row, so windows closed by one test do not linger
    // into the next one's findChild searches.
    void cleanup() { DeleteClosedWindows(); }
    // Qt's test mode moves the standard locations away from the user's real ones, so files written
    // there leave real user data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs before each test, so no test sees prices that an earlier test kept. The tests that read
    // the file back rely on it holding only what they wrote themselves.
    void init() { QFile::remove(LastInputFilePath()); }

    // The clock is read once before the dialog opens and once inside it. A minute or a date that
    // changes between the two readings still matches one of them.
    void newRecordShowsTodayNowAndZeros() {
        TProgramFolder folder(TEngine::Present);
        TSignalRec rec = MakeEmptySignalRec("GBP/CHF");
        const QDateTime before = platform::LocalNow();
        // RunGenerator returns whether the dialog ended with the record saved. Here the lambda
        // presses Close, so the result must be false.
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            const QDateTime after = platform::LocalNow();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("TALVERO - Forex Automatic Day Trading System - Generator"));
            QCOMPARE(Child<QLineEdit>(dialog, "eCurr")->text(), QStringLiteral("GBP/CHF"));
            const QDate shownDate = Child<QDateEdit>(dialog, "eDate")->date();
            QVERIFY(shownDate == before.date() || shownDate == after.date());
            const QString shownTime = Child<TTimeEdit>(dialog, "eTime")->TimeText();
            // TimeText holds the four digits only, as "HHmm" would give them. A mismatch puts the
            // shown text into the failure message.
            QVERIFY2(shownTime == before.toString(QStringLiteral("HHmm")) ||
                         shownTime == after.toString(QStringLiteral("HHmm")),
                     qPrintable(shownTime));
            // Every price edit holds 0 and shows it with the four decimals used for GBP/CHF.
            for (const char* name : PriceEditNames) {
                auto* edit = Child<TNumEdit>(dialog, name);
                QCOMPARE(edit->Value(), 0.0);
                QCOMPARE(edit->text(), QStringLiteral("0.0000"));
            }
            // With no prices, Start and Save are off, while Reset and Help stay available.
            QVERIFY(!Child<QPushButton>(dialog, "bStart")->isEnabled());
            QVERIFY(!Child<QPushButton>(dialog, "bSave")->isEnabled());
            QVERIFY(Child<QPushButton>(dialog, "bReset")->isEnabled());
            QVERIFY(Child<QPushButton>(dialog, "bHelp")->isEnabled());
            // The computing panel is hidden outside the wait.
            QVERIFY(!IsShown(Child<QWidget>(dialog, "Computing"), dialog));
            // QTRY_VERIFY, because focus arrives through events after the dialog has shown.
            QTRY_VERIFY(Child<QDateEdit>(dialog, "eDate")->hasFocus()); // the first tab stop
            for (const char* name : {"eSignalBuy", "eSignalSell"}) {
                // The two signal edits keep the same fixed size.
                QCOMPARE(Child<TNumEdit>(dialog, name)->geometry().size(), QSize(121, 33));
            }

            // Four points at 0, which the logarithmic axis has no place for: none drawn, the axes stay valid.
            QChart* chart = Child<QChartView>(dialog, "MiniChart")->chart();
            auto* series = Child<QLineSeries>(*chart, "Series1");
            QCOMPARE(series->count(), 0);
            QCOMPARE(Child<QCategoryAxis>(*chart, "MiniChartAges")->categoriesLabels(),
                     (QStringList{"Curr.", "24 h.", "48 h.", "64 h."}));
            QVERIFY(Child<QLogValueAxis>(*chart, "MiniChartScale")->min() > 0);
            // With no drawable point, the right-hand price axis carries no labels.
            QVERIFY(Child<QCategoryAxis>(*chart, "MiniChartPrices")->categoriesLabels().isEmpty());

            // The chart follows the current price and the three older ones, each at its place.
            TypePrice(dialog, "eCurrent", QStringLiteral("2.3"));
            TypePrice(dialog, "ePrice48", QStringLiteral("2.305"));
            // Only the prices set so far appear, each at the x of its age: 0 for the current
            // price, 2 for the 48-hour price. The unset 24-hour price leaves a gap rather than a
            // point at 0.
            QCOMPARE(series->points(), (QList<QPointF>{{0, 2.3}, {2, 2.305}}));
            TypePrice(dialog, "ePrice24", QStringLiteral("2.295"));
            TypePrice(dialog, "ePrice64", QStringLiteral("2.29"));
            QCOMPARE(series->points(), (QList<QPointF>{{0, 2.3}, {1, 2.295}, {2, 2.305}, {3, 2.29}}));
            auto* scale = Child<QLogValueAxis>(*chart, "MiniChartScale");
            // The log axis spans at least the lowest point (2.29) through the highest (2.305).
            QVERIFY(scale->min() <= 2.29 && scale->max() >= 2.305);
            // The price labels have two decimals, from 2.29 up to 2.31, so the 2.305 point lies
            // between the last two.
            QCOMPARE(Child<QCategoryAxis>(*chart, "MiniChartPrices")->categoriesLabels(),
                     (QStringList{"2.29", "2.30", "2.31"}));
            // Closing from inside the lambda ends the modal loop, which lets RunGenerator return.
            Child<QPushButton>(dialog, "bClose")->click();
        });
        // Checked after RunGenerator, because a failed check inside the lambda only left the
        // lambda.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!saved);
    }

    // The captions beside the controls, in the order they are built: a caption that moved to another control
    // or changed its text shows here.
    void captionsStandBesideTheirControls() {
        TProgramFolder folder(TEngine::Present);
        TSignalRec rec = ExampleRecord();
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            QStringList captions;
            // findChildren gives the labels in the order they were created. Labels without text
            // are skipped, so only captions count.
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    // Each caption is prefixed with its parent widget's object name, so a caption
                    // moved into another group changes the string.
                    captions << QStringLiteral("%1 %2").arg(label->parentWidget()->objectName(), label->text());
                }
            }
            QCOMPARE(
                captions,
                (QStringList{"GroupBox1 Date", "GroupBox1 Currency", "GroupBox1 Time", "GroupSig BUY",
                             "GroupSig LIMIT:", "GroupSig ENTRY\nsignal buy", "GroupSig STOP:", "GroupSig SELL",
                             "GroupSig STOP:", "GroupSig ENTRY\nsignal sell",
                             "GroupSig LIMIT:", "Computing     Computing signals please wait...",
                             "GroupBox3 Highest price within\nlast 24 hours.", "GroupBox3 Current price",
                             "GroupBox3 Lowest price within\nlast 24 hours.", "GroupBox3 Price exactly 24 hours ago:",
                             "GroupBox3 Price exactly 48 hours ago:", "GroupBox3 Price exactly 72 hours ago:"}));
            Child<QPushButton>(dialog, "bClose")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!saved);
    }

    // A record opens read-only only when both signals are nonzero. A single signal, buy or sell,
    // keeps it editable.
    void readOnlyViewOnlyWhenBothSignalsAreSet_data() {
        QTest::addColumn<double>("buySig");
        QTest::addColumn<double>("sellSig");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("both signals") << 2.2928 << 2.3067 << true;
        QTest::newRow("buy signal only") << 2.2928 << 0.0 << false;
        QTest::newRow("sell signal only") << 0.0 << 2.3067 << false;
    }

    // In the read-only view, the date group and the price group are disabled and every button
    // except Close is hidden, while the signal group stays enabled so the results can still be
    // read.
    void readOnlyViewOnlyWhenBothSignalsAreSet() {
        QFETCH(double, buySig);
        QFETCH(double, sellSig);
        QFETCH(bool, readOnly);
        TProgramFolder folder(TEngine::Present);
        // An empty guide file is enough here. The folder's DocumentsShown list then holds the path
        // that F1 asked to show.
        QFile guide(folder.FilePath(QStringLiteral("fxguide.hlp")));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.close();
        TSignalRec rec = ExampleRecord();
        rec.BuySig = buySig;
        rec.SellSig = sellSig;
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            QCOMPARE(Child<QGroupBox>(dialog, "GroupBox1")->isEnabled(), !readOnly);
            QCOMPARE(Child<QGroupBox>(dialog, "GroupBox3")->isEnabled(), !readOnly);
            QVERIFY(Child<QGroupBox>(dialog, "GroupSig")->isEnabled());
            for (const char* name : {"bStart", "bReset", "bHelp", "bSave"}) {
                QCOMPARE(IsShown(Child<QPushButton>(dialog, name), dialog), !readOnly);
            }
            auto* close = Child<QPushButton>(dialog, "bClose");
            QVERIFY(IsShown(close, dialog));
            // The example record holds all six prices, so in the editable rows Start is enabled.
            // Nothing more is checked for them.
            if (!readOnly) {
                QVERIFY(Child<QPushButton>(dialog, "bStart")->isEnabled());
                close->click();
                return;
            }
            // With the other buttons hidden and both groups disabled, Close takes the focus.
            QTRY_VERIFY(close->hasFocus()); // the only tab stop left
            // F1 still asks for the guide although the Help button is hidden, and showing it
            // leaves the dialog open.
            QTest::keyClick(close, Qt::Key_F1);
            QCOMPARE(folder.DocumentsShown, QStringList{folder.FilePath(QStringLiteral("fxguide.hlp"))});
            QVERIFY(dialog.isVisible());
            // In the view, Escape acts as Close and ends the modal loop.
            QTest::keyClick(close, Qt::Key_Escape);
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!saved);
        // The prices are written at every close, the view's too.
        QVERIFY(ReadBytes(LastInputFilePath()).contains("[GBP/CHF]\nHIGH24=2.312\nCURRENT=2.3\n"));
    }

    // Without the engine, Start would do nothing, which does not matter here: only the enabling of
    // Start and Save is checked.
    void startNeedsSixPositivePricesAndSaveTheCurrentOne() {
        TProgramFolder folder(TEngine::Missing);
        TSignalRec rec = MakeEmptySignalRec("EUR/USD");
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            auto* start = Child<QPushButton>(dialog, "bStart");
            auto* save = Child<QPushButton>(dialog, "bSave");
            const QStringList prices = {"1.02", "1.01", "1", "1.005", "0.998", "0.99"};
            // Start stays off until the sixth price has been typed. Save turns on as soon as
            // eCurrent, at index 1, holds a positive price.
            for (int i = 0; i < 6; ++i) {
                QVERIFY2(!start->isEnabled(), InputEditNames[i]);
                TypePrice(dialog, InputEditNames[i], prices[i]);
                QCOMPARE(save->isEnabled(), i >= 1); // eCurrent is the second
            }
            QVERIFY(start->isEnabled());
            // Any of them at 0, negative or no number turns Start off again; Save follows eCurrent alone.
            for (const char* name : InputEditNames) {
                // "-" stands for a text that is no number.
                for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("-")}) {
                    TypePrice(dialog, name, bad);
                    QVERIFY2(!start->isEnabled(), name);
                    // A bad price elsewhere leaves Save on. Only a bad eCurrent turns it off;
                    // strcmp is nonzero for every name except eCurrent.
                    QCOMPARE(save->isEnabled(), std::strcmp(name, "eCurrent") != 0);
                }
                // Each price is set back to 1 before the next name, so only one bad price is
                // present at a time.
                TypePrice(dialog, name, QStringLiteral("1"));
                QVERIFY(start->isEnabled());
            }
            // No other relation between the prices is tested: a highest price below the lowest passes.
            TypePrice(dialog, "eHigh", QStringLiteral("0.5"));
            QVERIFY(start->isEnabled());
            // Save stores the prices as they are shown. The record therefore gets 0.5 as the
            // highest price, and 1 for every price the loop set last.
            save->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(saved);
        // The loop's last write to ePrice64 was "1", so Price64 ends at 1.0.
        QCOMPARE(rec.Highest, 0.5);
        QCOMPARE(rec.Price64, 1.0);
    }

    // Alt+S belongs to both Start and Save. The first of them that is enabled is pressed, and
    // neither is pressed when both are off. Alt+R and Alt+U press Reset and Help.
    void accessKeysPressTheFirstButtonThatCanBePressed_data() {
        QTest::addColumn<bool>("sixPrices");    // Start can be pressed
        QTest::addColumn<bool>("currentPrice"); // Save can be pressed
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed"); // empty: none
        QTest::newRow("Alt+S, Start and Save enabled") << true << true << int(Qt::Key_S) << QStringLiteral("bStart");
        QTest::newRow("Alt+S, only Save enabled") << false << true << int(Qt::Key_S) << QStringLiteral("bSave");
        QTest::newRow("Alt+S, neither enabled") << false << false << int(Qt::Key_S) << QString();
        QTest::newRow("Alt+R") << false << false << int(Qt::Key_R) << QStringLiteral("bReset");
        QTest::newRow("Alt+U") << false << false << int(Qt::Key_U) << QStringLiteral("bHelp");
    }

    void accessKeysPressTheFirstButtonThatCanBePressed() {
        QFETCH(bool, sixPrices);
        QFETCH(bool, currentPrice);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        TProgramFolder folder(TEngine::Missing); // Start and the user guide do nothing further
        // The example record has six prices, so Start is enabled. An empty record with only
        // Current set enables Save alone.
        TSignalRec rec = sixPrices ? ExampleRecord() : MakeEmptySignalRec("GBP/CHF");
        if (currentPrice) {
            rec.Current = 2.3;
        }
        QStringList clicked;
        RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            QCOMPARE(Child<QPushButton>(dialog, "bStart")->isEnabled(), sixPrices);
            QCOMPARE(Child<QPushButton>(dialog, "bSave")->isEnabled(), currentPrice);
            // Recording every button's clicked signal shows which button the key pressed, and that
            // no other one was pressed.
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                QObject::connect(button, &QPushButton::clicked,
                                 [&clicked, button] { clicked << button->objectName(); });
            }
            // The key goes to the dialog itself, with Alt held down.
            QTest::keyClick(&dialog, static_cast<Qt::Key>(key), Qt::AltModifier);
            if (pressed.isEmpty()) {
                // When no button should be pressed there is nothing to wait for, so a fixed wait
                // gives a late click the time to show up.
                QTest::qWait(300);
            } else {
                QTRY_VERIFY(!clicked.isEmpty());
            }
        });
        QVERIFY(!QTest::currentTestFailed());
        // Exactly one click, on the expected button, or none at all.
        QCOMPARE(clicked, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    }

    void resetClearsThePricesOnly() {
        TProgramFolder folder(TEngine::Missing);
        TSignalRec rec = ExampleRecord();
        // Together with Current in the example, this makes Save enabled before Reset, so the test
        // can see Reset turn it off.
        rec.BuySig = 2.2928; // one signal only: editable
        rec.Date = 37472;    // 4 August 2002
        WriteShortText(rec.Time, "0930");
        RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            QVERIFY(Child<QPushButton>(dialog, "bSave")->isEnabled());
            Child<QPushButton>(dialog, "bReset")->click();
            for (const char* name : PriceEditNames) {
                QCOMPARE(Child<TNumEdit>(dialog, name)->Value(), 0.0);
            }
            QCOMPARE(Child<QDateEdit>(dialog, "eDate")->date(), QDate(2002, 8, 4));
            // text() shows the time in its colon form, unlike TimeText.
            QCOMPARE(Child<TTimeEdit>(dialog, "eTime")->text(), QStringLiteral("09:30"));
            QVERIFY(!Child<QPushButton>(dialog, "bStart")->isEnabled());
            QVERIFY(!Child<QPushButton>(dialog, "bSave")->isEnabled());
            // After Reset, the focus goes to the first input price.
            QTRY_VERIFY(Child<TNumEdit>(dialog, "eHigh")->hasFocus());
        });
        QVERIFY(!QTest::currentTestFailed());
    }

    void uncancelledWaitShowsTheComputedSignals() {
        TProgramFolder folder(TEngine::Present);
        TBoxRecorder boxes;
        TSignalRec rec = ExampleRecord();
        // A copy taken before Start, so that ComputeSignals can later give the engine's signals
        // for the very prices the dialog started with.
        TSignalRec expected = rec;
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            auto* progress = Child<QProgressBar>(dialog, "Progress");
            auto* close = Child<QPushButton>(dialog, "bClose");
            int ticks = 0;
            bool checkedDuringWait = false;
            // With the dialog as the context object, these connections end when the dialog is
            // destroyed.
            connect(Child<QTimer>(dialog, "Timer"), &QTimer::timeout, &dialog, [&] { ++ticks; });
            connect(progress, &QProgressBar::valueChanged, &dialog, [&](int value) {
                // The dialog's state is checked once, at the third progress step, while the wait
                // is still running.
                if (value != 3) {
                    return;
                }
                checkedDuringWait = true;
                QCOMPARE(close->text(), QStringLiteral("Cancel"));
                QVERIFY(close->isEnabled());
                for (const char* name : {"bStart", "bReset", "bHelp", "bSave"}) {
                    QVERIFY2(!Child<QPushButton>(dialog, name)->isEnabled(), name);
                }
                QVERIFY(IsShown(Child<QWidget>(dialog, "Computing"), dialog));
                QVERIFY(!IsShown(Child<QGroupBox>(dialog, "GroupSig"), dialog));
                QVERIFY(Child<TFindAnimation>(dialog, "Animate")->IsActive());
                // The wait lasts twelve ticks.
                QCOMPARE(progress->maximum(), 12);
                // A price typed during the wait does not bring Start or Save back before it has ended.
                Child<TNumEdit>(dialog, "eLow")->SetValue(2.296);
                QVERIFY(!Child<QPushButton>(dialog, "bStart")->isEnabled());
                QVERIFY(!Child<QPushButton>(dialog, "bSave")->isEnabled());
            });
            // click() returns only after the wait has ended, because the wait runs inside the
            // click's handling. The checks that follow therefore see the finished state.
            Child<QPushButton>(dialog, "bStart")->click();

            QVERIFY(checkedDuringWait);
            // Twelve timer ticks, and the progress bar at its maximum of 12.
            QCOMPARE(ticks, 12);
            QCOMPARE(progress->value(), 12);
            QCOMPARE(close->text(), QStringLiteral("Close"));
            QVERIFY(!IsShown(Child<QWidget>(dialog, "Computing"), dialog));
            QVERIFY(IsShown(Child<QGroupBox>(dialog, "GroupSig"), dialog));
            for (const char* name : {"bStart", "bReset", "bHelp", "bSave"}) {
                QVERIFY2(Child<QPushButton>(dialog, name)->isEnabled(), name);
            }
            // The engine's signals of the prices at Start, with the pair's 4 decimals.
            QVERIFY(ComputeSignals(expected));
            // The computed signals are already in rec before Save is pressed.
            QVERIFY(rec.BuySig > 0 && rec.SellSig > 0);
            // The display format for four decimals, with thousands separators and a leading minus
            // for negative values.
            const QString format = QStringLiteral(",0.0000;-,0.0000");
            QCOMPARE(Child<TNumEdit>(dialog, "eSignalBuy")->text(), FormatFloat(format, expected.BuySig, {}));
            QCOMPARE(Child<TNumEdit>(dialog, "eStopSell")->text(), FormatFloat(format, expected.SellStop, {}));
            QVERIFY(dialog.isVisible());
            Child<QPushButton>(dialog, "bSave")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(saved);
        QCOMPARE(rec.BuySig, expected.BuySig);
        QCOMPARE(rec.SellLimit, expected.SellLimit);
        // No message box appeared at any point of the run.
        QVERIFY(boxes.Messages.isEmpty());
    }

    void closeDuringTheWaitReturnsFalseAtOnce() {
        TProgramFolder folder(TEngine::Present);
        TSignalRec rec = ExampleRecord();
        int lastTick = 0;
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            auto* progress = Child<QProgressBar>(dialog, "Progress");
            connect(progress, &QProgressBar::valueChanged, &dialog, [&](int value) {
                lastTick = value;
                if (value == 3) {
                    // Close reads Cancel during the wait. Pressing it at the third step stops the
                    // wait and closes the dialog.
                    Child<QPushButton>(dialog, "bClose")->click();
                }
            });
            Child<QPushButton>(dialog, "bStart")->click();
            // Start's click returns with the dialog already hidden.
            QVERIFY(!dialog.isVisible()); // closed as soon as Start ended
            QVERIFY(!IsShown(Child<QGroupBox>(dialog, "GroupSig"), dialog));
            QVERIFY(!Child<QPushButton>(dialog, "bSave")->isEnabled());
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!saved);
        // The last progress value seen is 3, so no tick ran after Cancel.
        QCOMPARE(lastTick, 3);
        QCOMPARE(rec.BuySig, 0.0); // nothing computed for a record the caller discards
    }

    // The wait gives Save back, also when the current price was cleared meanwhile and the computation failed
    // (so that nothing showed the record's prices again); Start follows the six prices as ever.
    void saveComesBackAfterTheWaitAlsoWithoutACurrentPrice() {
        // With an engine without exports the computation fails, which leaves the results as they
        // were.
        TProgramFolder folder(TEngine::WithoutExports);
        TSignalRec rec = ExampleRecord();
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            connect(Child<QProgressBar>(dialog, "Progress"), &QProgressBar::valueChanged, &dialog, [&](int value) {
                if (value == 3) {
                    // Clearing the current price in the middle of the wait.
                    Child<TNumEdit>(dialog, "eCurrent")->SetValue(0.0);
                }
            });
            Child<QPushButton>(dialog, "bStart")->click();
            QCOMPARE(Child<TNumEdit>(dialog, "eCurrent")->Value(), 0.0);
            QVERIFY(IsShown(Child<QGroupBox>(dialog, "GroupSig"), dialog));
            // Start is off because eCurrent is 0, yet Save came back along with Reset and Help.
            QVERIFY(!Child<QPushButton>(dialog, "bStart")->isEnabled());
            for (const char* name : {"bReset", "bHelp", "bSave"}) {
                QVERIFY2(Child<QPushButton>(dialog, name)->isEnabled(), name);
            }
            // The next change of a price decides again.
            TypePrice(dialog, "eHigh", QStringLiteral("2.313"));
            // eCurrent is still 0, so this change turns Save off.
            QVERIFY(!Child<QPushButton>(dialog, "bSave")->isEnabled());
            Child<QPushButton>(dialog, "bClose")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!saved);
    }

    // The user guide shows in the program's viewer above the dialog and can be used while the dialog waits
    // for it; Escape there closes the guide only.
    void userGuideShowsAboveTheDialog() {
        TProgramFolder folder(TEngine::Present);
        // Within this scope, ShowDocument is the desktop one, so F1 opens a real TDocumentView
        // rather than only recording the path.
        const TServicesScope viewer(
            [](TServices& services) { services.ShowDocument = DesktopServices().ShowDocument; });
        QFile guide(folder.FilePath(QStringLiteral("fxguide.hlp")));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.write("TALVERO - Forex Automatic Day Trading System\nUser Guide\n==========\n");
        guide.close();
        // The guide already open from elsewhere would wait behind the dialog: it is shown again above it.
        const QPointer<TDocumentView> before =
            TDocumentView::ShowDocument(folder.FilePath(QStringLiteral("fxguide.hlp")));
        QVERIFY(before->isVisible());
        TSignalRec rec = ExampleRecord();
        RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            QTest::keyClick(&dialog, Qt::Key_F1);
            TDocumentView* view = nullptr;
            // The new view is a child of the dialog. The assignment inside QTRY_VERIFY keeps it
            // for the checks below.
            QTRY_VERIFY((view = dialog.findChild<TDocumentView*>()) != nullptr && view->isVisible());
            // The view opened before the dialog is either deleted or hidden.
            QVERIFY(before.isNull() || !before->isVisible());
            QCOMPARE(view->windowTitle(), QStringLiteral("TALVERO - Forex Automatic Day Trading System - User Guide"));
            // Escape in the guide's text closes the guide and leaves the dialog open.
            QTest::keyClick(Child<QPlainTextEdit>(*view, "DocumentText"), Qt::Key_Escape);
            QTRY_VERIFY(!view->isVisible());
            QVERIFY(dialog.isVisible());
            Child<QPushButton>(dialog, "bClose")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
    }

    void frameCloseDuringTheWaitLetsItEnd() {
        TProgramFolder folder(TEngine::Present);
        TSignalRec rec = ExampleRecord();
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            auto* progress = Child<QProgressBar>(dialog, "Progress");
            connect(progress, &QProgressBar::valueChanged, &dialog, [&](int value) {
                if (value == 3) {
                    // The refused close is carried out once the wait ends. After Start returns,
                    // the signals are computed and shown, the dialog is hidden, and nothing is
                    // saved.
                    QVERIFY(!dialog.close()); // the frame's close box: refused while the wait runs
                }
            });
            Child<QPushButton>(dialog, "bStart")->click();
            QCOMPARE(progress->value(), 12);
            QVERIFY(IsShown(Child<QGroupBox>(dialog, "GroupSig"), dialog));
            QVERIFY(Child<TNumEdit>(dialog, "eSignalBuy")->Value() > 0);
            QVERIFY(!dialog.isVisible());
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!saved);
    }

    // Without the engine, Start runs no wait, so zero ticks. With the engine, a pair it does not
    // know runs all twelve ticks and then fails.
    void failedComputationLeavesTheResults_data() {
        QTest::addColumn<bool>("withEngine");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<int>("ticks");
        QTest::newRow("no engine: Start does nothing") << false << "GBP/CHF" << 0;
        QTest::newRow("pair unknown to the engine") << true << "XXX/YYY" << 12;
    }

    // After a failed computation, the earlier results (BuyLimit 2.31, SellSig 2.3067) stay in
    // their edits, BuySig stays 0, and no message box appears.
    void failedComputationLeavesTheResults() {
        QFETCH(bool, withEngine);
        QFETCH(QString, pair);
        QFETCH(int, ticks);
        TProgramFolder folder(withEngine ? TEngine::Present : TEngine::Missing);
        TBoxRecorder boxes;
        TSignalRec rec = ExampleRecord(pair.toLatin1().constData());
        rec.BuyLimit = 2.31;
        rec.SellSig = 2.3067;
        RunGenerator(rec, [&](TfInput& dialog) {
            int counted = 0;
            connect(Child<QTimer>(dialog, "Timer"), &QTimer::timeout, &dialog, [&] { ++counted; });
            Child<QPushButton>(dialog, "bStart")->click();
            QCOMPARE(counted, ticks);
            QVERIFY(dialog.isVisible());
            QVERIFY(IsShown(Child<QGroupBox>(dialog, "GroupSig"), dialog));
            QCOMPARE(Child<TNumEdit>(dialog, "eLimitBuy")->Value(), 2.31);
            QCOMPARE(Child<TNumEdit>(dialog, "eSignalSell")->Value(), 2.3067);
            QCOMPARE(Child<TNumEdit>(dialog, "eSignalBuy")->Value(), 0.0);
            QVERIFY(Child<QPushButton>(dialog, "bSave")->isEnabled()); // a record without signals can be saved
            Child<QPushButton>(dialog, "bClose")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(boxes.Messages.isEmpty());
    }

    // For a JPY pair, prices show with two decimals and thousands separators: 1.23456 shows as
    // 1.23 and 1234.5 as 1,234.50.
    void pairWithTwoDecimals() {
        TProgramFolder folder(TEngine::Missing); // the JPY rule gives 2 decimals without the engine
        TSignalRec rec = MakeEmptySignalRec("USD/JPY");
        rec.Current = 1.23456;
        rec.Price24 = 1234.5;
        rec.Price48 = 1.12499;
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            QCOMPARE(Child<TNumEdit>(dialog, "eCurrent")->text(), QStringLiteral("1.23"));
            QCOMPARE(Child<TNumEdit>(dialog, "eHigh")->text(), QStringLiteral("0.00"));
            QCOMPARE(Child<TNumEdit>(dialog, "ePrice48")->text(), QStringLiteral("1.12"));
            auto* price24 = Child<TNumEdit>(dialog, "ePrice24");
            QCOMPARE(price24->text(), QStringLiteral("1,234.50"));
            // With the focus, the edit shows the plain number without separators or trailing zero.
            price24->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(price24->hasFocus());
            QCOMPARE(price24->text(), QStringLiteral("1234.5"));
            Child<QPushButton>(dialog, "bSave")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(saved);
        // Save stores the shown, rounded values: 1.23456 becomes 1.23 and 1.12499 becomes 1.12,
        // while 1234.5 is kept.
        QCOMPARE(rec.Current, 1.23);
        QCOMPARE(rec.Price24, 1234.5);
        QCOMPARE(rec.Price48, 1.12);
    }

    void engineWithoutDecimalsKeepsFourDecimals() {
        // This engine gives no decimals for the pair, so the four decimals stay in use: 1.2345 is
        // shown and saved unchanged.
        TProgramFolder folder(TEngine::WithoutExports);
        TSignalRec rec = ExampleRecord();
        rec.Current = 1.2345;
        const bool saved = RunGenerator(rec, [](TfInput& dialog) {
            QCOMPARE(Child<TNumEdit>(dialog, "eCurrent")->text(), QStringLiteral("1.2345"));
            Child<QPushButton>(dialog, "bSave")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(saved);
        QCOMPARE(rec.Current, 1.2345);
    }

    void enterMovesTheFocusAndNeverCloses() {
        TProgramFolder folder(TEngine::Missing);
        TSignalRec rec = ExampleRecord();
        RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            const char* const order[] = {"eDate",    "eTime",    "eHigh",    "eCurrent", "eLow",
                                         "ePrice24", "ePrice48", "ePrice64", "bStart"};
            QTRY_VERIFY(Child<QWidget>(dialog, "eDate")->hasFocus());
            for (std::size_t i = 1; i < std::size(order); ++i) {
                // Odd steps send Return and even steps the keypad Enter. Both move the focus to
                // the next edit in the order above, and neither closes the dialog.
                QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Return : Qt::Key_Enter);
                QTRY_VERIFY2(Child<QWidget>(dialog, order[i])->hasFocus(), order[i]);
                QVERIFY(dialog.isVisible());
            }
            // Shift+Enter goes back; Enter in a result edit moves on too.
            Child<QWidget>(dialog, "ePrice64")->setFocus(Qt::TabFocusReason);
            // Shift+Return moves back one edit, from ePrice64 to ePrice48.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
            QTRY_VERIFY(Child<QWidget>(dialog, "ePrice48")->hasFocus());
            Child<QWidget>(dialog, "eSignalSell")->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Only the leaving of the result edit is checked, not where the focus went.
            QTRY_VERIFY(!Child<QWidget>(dialog, "eSignalSell")->hasFocus());
            QVERIFY(dialog.isVisible());
            Child<QPushButton>(dialog, "bClose")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
    }

    void timeTextHoldsTheDigitsOnly() {
        TProgramFolder folder(TEngine::Missing);
        TBoxRecorder boxes;
        TSignalRec rec = ExampleRecord();
        // A three-digit time shows with a leading space, as " 9:30".
        WriteShortText(rec.Time, "930");
        const bool saved = RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            auto* time = Child<TTimeEdit>(dialog, "eTime");
            QCOMPARE(time->text(), QStringLiteral(" 9:30"));
            time->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(time->hasFocus());
            // Typing four digits replaces the time. "0905" shows as "09:05" and is saved as the
            // digits alone.
            QTest::keyClicks(time, QStringLiteral("0905"));
            QCOMPARE(time->text(), QStringLiteral("09:05"));
            Child<QPushButton>(dialog, "bSave")->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(saved);
        QCOMPARE(TimeOf(rec), QStringLiteral("0905"));
        QVERIFY(boxes.Messages.isEmpty());
    }

    void halfFilledTimeIsNeitherSavedNorComputed() {
        TProgramFolder folder(TEngine::Present);
        TBoxRecorder boxes;
        TSignalRec rec = ExampleRecord();
        WriteShortText(rec.Time, "0930");
        RunGenerator(rec, [&](TfInput& dialog) {
            Activate(dialog);
            auto* time = Child<TTimeEdit>(dialog, "eTime");
            time->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(time->hasFocus());
            // Position 5 is after the last digit of "09:30", so the Backspace below removes that
            // digit and leaves the time half filled.
            time->setCursorPosition(5);
            QTest::keyClick(time, Qt::Key_Backspace);
            // Alt+S presses Save without leaving the time edit.
            Child<QPushButton>(dialog, "bSave")->click();
            // Save refused the half-filled time, so the dialog is still open.
            QVERIFY(dialog.isVisible());
            Child<QPushButton>(dialog, "bStart")->click();
            // Start refused it too: no wait began.
            QCOMPARE(Child<QProgressBar>(dialog, "Progress")->value(), 0);
            // One box from Save and one from Start.
            QCOMPARE(boxes.Messages.size(), 2);
            QCOMPARE(boxes.Messages[0].Text, QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
            // After each refusal, the focus goes back to the time edit.
            QTRY_VERIFY(time->hasFocus());
            QTest::keyClick(time, Qt::Key_Escape); // abandons the change; the dialog stays
            QCOMPARE(time->text(), QStringLiteral("09:30"));
            QVERIFY(dialog.isVisible());
            QTest::keyClick(time, Qt::Key_Escape); // now Escape is Close
            QVERIFY(!dialog.isVisible());
        });
        QVERIFY(!QTest::currentTestFailed());
        // The record keeps its time, since nothing was saved.
        QCOMPARE(TimeOf(rec), QStringLiteral("0930"));
    }

    void lastInputFileKeepsOneSectionPerPair() {
        TProgramFolder folder(TEngine::Missing);
        // The record is taken by value, so each run changes only its own copy. Closing the dialog
        // writes the last-input file.
        const auto closeWith = [](TSignalRec rec, double current) {
            rec.Current = current;
            RunGenerator(rec, [](TfInput& dialog) { Child<QPushButton>(dialog, "bClose")->click(); });
        };
        TSignalRec pound = ExampleRecord("GBP/CHF");
        pound.Price64 = 0.000001; // 0 with the pair's 4 decimals
        closeWith(pound, 1.5);
        TSignalRec euro = MakeEmptySignalRec("EUR/USD");
        euro.Highest = 1.0234;
        closeWith(euro, 1.0212);
        // One section per pair in the order first written, separated by a blank line. Prices are
        // written in their shortest form, such as 2.312 or 0.
        QCOMPARE(ReadBytes(LastInputFilePath()).toStdString(),
                 "[GBP/CHF]\nHIGH24=2.312\nCURRENT=1.5\nLOW24=2.297\nPRICE24=2.295\nPRICE48=2.305\nPRICE64=0\n"
                 "\n[EUR/USD]\nHIGH24=1.0234\nCURRENT=1.0212\nLOW24=0\nPRICE24=0\nPRICE48=0\nPRICE64=0\n");
        // The pair's section is rewritten in its place.
        closeWith(ExampleRecord("gbp/chf"), 2.31);
        // The lower-case pair still lands in the [GBP/CHF] section, and the EUR/USD section still
        // follows it.
        QVERIFY(ReadBytes(LastInputFilePath())
                    .startsWith("[GBP/CHF]\nHIGH24=2.312\nCURRENT=2.31\nLOW24=2.297\nPRICE24=2.295\nPRICE48=2.305\n"
                                "PRICE64=2.29\n\n[EUR/USD]\n"));
    }

    void unwritableLastInputFileDoesNotKeepTheDialogOpen() {
        TProgramFolder folder(TEngine::Missing);
        TBoxRecorder boxes;
        const QString path = LastInputFilePath();
        // A folder at the file's path makes the write fail.
        QVERIFY(QDir().mkpath(path)); // a folder in the file's place
        TSignalRec rec = ExampleRecord();
        // Save still returns true; the failed write only shows a message box.
        const bool saved = RunGenerator(rec, [](TfInput& dialog) { Child<QPushButton>(dialog, "bSave")->click(); });
        // The folder is removed before the checks, so a failed check cannot leave it behind.
        // init's QFile::remove would not remove a folder.
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(saved);
        QCOMPARE(boxes.Messages.size(), 1);
        // The single message names the path that could not be written.
        QCOMPARE(boxes.Messages[0].Text, QStringLiteral("Unable to write to ") + path);
    }
};

int main(int argc, char** argv) {
    // Sets the locale that the expected number texts, such as "1,234.50", assume, before the
    // application object is created.
    UseTestLocale();
    QApplication app(argc, argv);
    TestGenerator test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fmInput.moc"

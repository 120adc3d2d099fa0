// The windows against extreme and hostile values: data files with extremes and odd texts in every column
// (written through the table writer) and mutated copies of the files under tests/data/, opened in browse
// windows whose chart, zoom, scrolling, rows, report and "Show record" are worked; and random, extreme and
// pasted texts in the edits of a new record, with the computing wait run. After every step the event loop must
// answer within a bound and the memory stay bounded; a watchdog ends the program on a hang or a runaway
// allocation, naming the step and the input.
//
// Kept cases under tests/data/robustness/ are replayed first: every input that ever failed is one of them.
// The random part uses a fixed seed and runs for about 40 seconds; the environment changes that:
//   TALVERO_ROBUSTNESS_SECONDS  length of the random part (a campaign: 1800 and more)
//   TALVERO_ROBUSTNESS_SEED     its seed
//   TALVERO_ROBUSTNESS_LOG      a file to which each run appends its actions, failures and figures
//   TALVERO_ROBUSTNESS_KEEP     a folder into which every input is copied before it is tried

#include "CoreTestSupport.h"
#include "GuiTestSupport.h"
#include "TBinaryStreamFormat.h"
#include "TMemTable.h"
#include "TNumEdit.h"
#include "TPairChart.h"
#include "TSignalRec.h"
#include "TestPaths.h"
#include "fmAbout.h"
#include "fmBrowse.h"
#include "fmInput.h"
#include "fmMain.h"
#include "uDM.h"
#include "uImageList.h"
#include "uSignalColumns.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using TEngine = TProgramFolder::TEngine;

constexpr quint32 DefaultSeed = 20261211;
constexpr int DefaultSeconds = 40;
// The event loop must answer within this after each step. Generous: the machines that run the suite are shared
// and the sanitizer build is several times slower; a real hang never answers at all.
constexpr qint64 AnswerBoundMs = 10000;
// A step that runs this long is a hang: the watchdog ends the program.
constexpr qint64 HangMs = 60000;
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVERO_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TALVERO_ADDRESS_SANITIZER)
constexpr qint64 MemoryLimitMb = 2500; // the sanitizer's shadow memory and quarantine come on top
#else
constexpr qint64 MemoryLimitMb = 600;
#endif

const QStringList Pairs = {QStringLiteral("EUR/USD"), QStringLiteral("USD/JPY"), QStringLiteral("GBP/CHF")};
const char* const PriceEditNames[] = {"eHigh", "eCurrent", "eLow", "ePrice24", "ePrice48", "ePrice64"};

constexpr double Max = std::numeric_limits<double>::max();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const double ExtremePrices[] = {0.0,
                                -0.0,
                                5e-324,
                                -5e-324,
                                1e-300,
                                -1e-300,
                                1e300,
                                -1e300,
                                Max,
                                -Max,
                                Inf,
                                -Inf,
                                NaN,
                                1.5,
                                1.2e308,
                                1e15,
                                -1e15,
                                1e-5,
                                0.0001,
                                123456.7,
                                2.2250738585072014e-308,
                                999999999999999.9};
const double ExtremeDays[] = {0.0,       -0.0,      0.5, -1.0,         1.0,    36526.75,     -693594.0, -693593.0,
                              2958465.0, 2958466.0, 1e9, -1e9,         1e300,  -1e300,       Max,       -Max,
                              Inf,       -Inf,      NaN, 45000.999999, 5e-324, 2958465.99999};

qint64 ResidentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    const qint64 pages = fields.size() > 1 ? fields[1].toLongLong() : 0;
    return pages * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

qint64 NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Appends lines to the campaign's log, when one was asked for.
class TLog {
public:
    TLog() {
        const QString path = qEnvironmentVariable("TALVERO_ROBUSTNESS_LOG");
        if (!path.isEmpty()) {
            FFile.setFileName(path);
            FFile.open(QIODevice::Append | QIODevice::Text);
        }
    }
    void Write(const QString& line) {
        std::lock_guard lock(FMutex);
        if (FFile.isOpen()) {
            FFile.write((QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + line + u'\n').toUtf8());
            FFile.flush();
        }
    }

private:
    std::mutex FMutex;
    QFile FFile;
};

TLog& Log() {
    static TLog log;
    return log;
}

// Ends the program when a step runs too long or the memory runs away, naming the step: a hang would otherwise
// only end with the test's timeout, and a runaway allocation with the machine.
class TWatchdog {
public:
    TWatchdog() : FThread([this] { Watch(); }) {}
    ~TWatchdog() {
        FStop = true;
        FThread.join();
    }
    void Begin(const QString& step) {
        {
            std::lock_guard lock(FMutex);
            FStep = step;
        }
        FStarted = NowMs();
    }
    void End() { FStarted = 0; }

private:
    void Watch() {
        while (!FStop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const qint64 started = FStarted;
            const qint64 resident = ResidentMb();
            const bool hung = started != 0 && NowMs() - started > HangMs;
            if (hung || resident > MemoryLimitMb) {
                std::lock_guard lock(FMutex);
                const QString what = QStringLiteral("FAILURE %1 in step: %2 (resident %3 MB)")
                                         .arg(hung ? QStringLiteral("hang") : QStringLiteral("memory"), FStep)
                                         .arg(resident);
                Log().Write(what);
                std::fprintf(stderr, "%s\n", qPrintable(what));
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::atomic<bool> FStop{false};
    std::atomic<qint64> FStarted{0};
    std::mutex FMutex;
    QString FStep;
    std::thread FThread;
};

// Qt's complaints about what the charts were given (a NaN or reversed axis range, a value the logarithmic axis
// cannot take): the charts must never give them cause. Collected by the message handler, read after each step.
QStringList& ChartComplaints() {
    static QStringList complaints;
    return complaints;
}

QtMessageHandler PreviousMessageHandler = nullptr;

void CollectChartComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("invalid range")) || message.contains(QLatin1String("Logarithms of"))) {
        ChartComplaints() << message;
    }
    PreviousMessageHandler(type, context, message);
}

// The place of a price column's value in TRowValues::Prices.
constexpr std::size_t PriceIndex(TSignalColumnId column) {
    return static_cast<std::size_t>(column) - static_cast<std::size_t>(TSignalColumnId::Current);
}

// A data file of the program's 14 columns, with types and sizes a file may give them, holding rows of the
// given values: DATE, TIME and the twelve prices.
struct TRowValues {
    double Day = 0;
    QString Time;
    double Prices[SignalPriceColumns.size()] = {}; // in column order, CURRENT first
    QString DayText;                               // the DATE of a file whose DATE column holds text
};

void WriteDataFile(const QString& path, TFieldType dateType, int timeSize, const QList<TRowValues>& rows) {
    TMemTable table;
    table.AddField({.Name = ColumnName(TSignalColumnId::Date), .Type = dateType});
    table.AddField({.Name = ColumnName(TSignalColumnId::Time), .Type = TFieldType::String, .Size = timeSize});
    for (const TSignalColumn& column : SignalPriceColumns) {
        table.AddField({.Name = QString::fromLatin1(column.Name), .Type = TFieldType::Float});
    }
    table.Open();
    for (const TRowValues& row : rows) {
        table.Append();
        table.SetValue(0, dateType == TFieldType::String ? TFieldValue(row.DayText) : TFieldValue(row.Day));
        table.SetValue(1, row.Time);
        for (std::size_t i = 0; i < SignalPriceColumns.size(); ++i) {
            table.SetValue(QString::fromLatin1(SignalPriceColumns[i].Name), row.Prices[i]);
        }
        table.Post();
    }
    table.DefaultFormat().WriteTableFile(table, path);
}

// A program with its own folder (the engine present, so that Start computes), the data module and the main
// window; the about box is closed as it appears and every message box is answered with its first button.
struct TProgram : TTestProgram {
    TProgram() : TTestProgram(TEngine::Present, QSize(1024, 768)) {}
    ~TProgram() {
        for (TfBrowse* window : Main->BrowseWindows()) {
            window->close();
        }
        DeleteClosedWindows();
    }
};

// Named inputs, each written to the path it is given.
using TCases = QList<std::pair<QString, std::function<void(const QString& path)>>>;

class TestRobustness : public QObject {
    Q_OBJECT

    // The generator's wait in ticks of milliseconds instead of seconds, for every test.
    const TServicesScope FQuickTicks{WithTickInterval(std::chrono::milliseconds(1))};

    TWatchdog FWatchdog;
    QRandomGenerator FRandom;
    qint64 FActions = 0;
    qint64 FSlowest = 0;
    QStringList FFailures;
    QString FInput; // what the current steps work on, for the failure reports

    // Runs one step and checks that the event loop answers after it and that the memory stays bounded. A
    // failure is counted and the run goes on; the test fails at its end.
    template <typename TStep> void Step(const QString& what, TStep&& step) {
        const QString name = FInput + QStringLiteral(": ") + what;
        FWatchdog.Begin(name);
        QElapsedTimer timer;
        timer.start();
        step();
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        while (!answered && timer.elapsed() < AnswerBoundMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        FWatchdog.End();
        ++FActions;
        FSlowest = std::max(FSlowest, timer.elapsed());
        const qint64 resident = ResidentMb();
        if (!ChartComplaints().isEmpty()) {
            Fail(QStringLiteral("Qt: \"%1\" after %2").arg(ChartComplaints().join(QStringLiteral("; ")), name));
            ChartComplaints().clear();
        }
        if (!answered) {
            Fail(QStringLiteral("no answer within %1 ms after %2").arg(AnswerBoundMs).arg(name));
        } else if (resident > MemoryLimitMb) {
            Fail(QStringLiteral("%1 MB resident after %2").arg(resident).arg(name));
        }
    }

    void Fail(const QString& failure) {
        FFailures << failure;
        Log().Write(QStringLiteral("FAILURE ") + failure);
        qWarning("%s", qPrintable(failure));
    }

    // Keeps a copy of an input about to be tried, for a campaign that must be able to replay what killed it.
    void KeepInput(const QString& path) {
        const QString folder = qEnvironmentVariable("TALVERO_ROBUSTNESS_KEEP");
        if (!folder.isEmpty()) {
            const QString kept = QDir(folder).filePath(QStringLiteral("last-input.kvt"));
            QFile::remove(kept);
            QFile::copy(path, kept);
        }
    }

    double AnyDouble() {
        const quint64 bits = FRandom.generate64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    double AnyPrice() {
        switch (FRandom.bounded(4)) {
        case 0:
            return AnyDouble();
        case 1:
            return FRandom.bounded(100000) / 1000.0;
        default:
            return ExtremePrices[FRandom.bounded(static_cast<int>(std::size(ExtremePrices)))];
        }
    }

    QString AnyText(int longest) {
        static const QString pieces[] = {
            QStringLiteral("<b>"), QStringLiteral("&amp;"),  QStringLiteral("\""),     QStringLiteral("9"),
            QStringLiteral(":"),   QStringLiteral(" "),      QStringLiteral("-"),      QStringLiteral("."),
            QStringLiteral(","),   QStringLiteral("e"),      QStringLiteral("E308"),   QStringLiteral("inf"),
            QStringLiteral("nan"), QStringLiteral("\u00e9"), QStringLiteral("\u4e2d"), QStringLiteral("\t"),
            QStringLiteral("0"),   QStringLiteral("12"),     QStringLiteral("</TD>"),  QStringLiteral("%s%n")};
        QString text;
        const int length = FRandom.bounded(longest + 1);
        while (text.size() < length) {
            text += FRandom.bounded(3) == 0 ? QChar(static_cast<char16_t>(FRandom.bounded(1, 0xD7FF)))
                                            : pieces[FRandom.bounded(static_cast<int>(std::size(pieces)))].front();
        }
        return text;
    }

    // A text for a price edit: extremes, the runaway "12" and 307 zeros, random digits and junk.
    QString AnyTypedText() {
        switch (FRandom.bounded(6)) {
        case 0:
            return QStringLiteral("12") + QString(307, u'0');
        case 1:
            return QString::number(AnyPrice(), 'g', 17);
        case 2: {
            QString digits;
            const int length = FRandom.bounded(1, 40);
            for (int i = 0; i < length; ++i) {
                digits += QChar(u'0' + FRandom.bounded(10));
            }
            if (FRandom.bounded(2) == 0) {
                digits.insert(FRandom.bounded(digits.size() + 1), u'.');
            }
            return digits;
        }
        case 3:
            return AnyText(20);
        case 4:
            return QString(FRandom.bounded(1, 400), u'9');
        default:
            return QStringLiteral("-0.") + QString(FRandom.bounded(1, 30), u'0') + u'1';
        }
    }

    QList<TRowValues> ExtremeRows() {
        QList<TRowValues> rows;
        // Mostly a few rows, now and then more than the program keeps, rarely thousands.
        const int size = FRandom.bounded(40);
        const int count = size == 0  ? FRandom.bounded(1000, 3000)
                          : size < 5 ? FRandom.bounded(100, 200)
                                     : FRandom.bounded(1, 12);
        for (int r = 0; r < count; ++r) {
            TRowValues row;
            row.Day = FRandom.bounded(3) == 0 ? AnyDouble()
                                              : ExtremeDays[FRandom.bounded(static_cast<int>(std::size(ExtremeDays)))];
            row.Time = FRandom.bounded(2) == 0 ? QStringLiteral("0930") : AnyText(300);
            for (double& price : row.Prices) {
                price = AnyPrice();
            }
            rows << row;
        }
        return rows;
    }

    // Flips, overwrites (also with the bytes of extreme doubles), cuts and repeats parts of a file's bytes.
    QByteArray Mutated(QByteArray bytes) {
        const int rounds = FRandom.bounded(1, 12);
        for (int i = 0; i < rounds && !bytes.isEmpty(); ++i) {
            const int at = FRandom.bounded(static_cast<int>(bytes.size()));
            switch (FRandom.bounded(6)) {
            case 0:
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << FRandom.bounded(8)));
                break;
            case 1:
                bytes[at] = static_cast<char>(FRandom.bounded(3) == 0 ? 0xFF : FRandom.bounded(256));
                break;
            case 2: {
                const double value = FRandom.bounded(2) == 0 ? AnyPrice() : AnyDouble();
                const QByteArray raw(reinterpret_cast<const char*>(&value), sizeof value);
                bytes.replace(at, std::min<qsizetype>(8, bytes.size() - at), raw);
                break;
            }
            case 3:
                bytes.truncate(at);
                break;
            case 4:
                bytes.insert(at, bytes.mid(FRandom.bounded(static_cast<int>(bytes.size())), FRandom.bounded(64)));
                break;
            default:
                bytes.remove(at, FRandom.bounded(16));
            }
        }
        return bytes;
    }

    static QStringList SampleFiles() {
        QStringList files;
        QDirIterator it(QString::fromLatin1(TestDataDir), {QStringLiteral("*.kvt")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        files.sort();
        return files;
    }

    static QStringList KeptCases(const char* pattern) {
        const QDir dir(QString::fromLatin1(TestDataDir) + QStringLiteral("/robustness"));
        QStringList files;
        for (const QString& name : dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name)) {
            files << dir.filePath(name);
        }
        return files;
    }

    struct TDialogDriver {
        bool Running = true;
        std::function<void(TfInput& dialog)> Drive;
    };

    // Looks for the generator dialog every few milliseconds while the command runs.
    static void DriveDialog(const std::shared_ptr<TDialogDriver>& driver) {
        TfInput* found = qobject_cast<TfInput*>(QApplication::activeModalWidget());
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<TfInput*>(widget); found == nullptr && dialog && dialog->isVisible()) {
                found = dialog;
            }
        }
        if (found == nullptr) {
            if (driver->Running) {
                QTimer::singleShot(5, [driver] { DriveDialog(driver); });
            }
            return;
        }
        QPointer<TfInput> dialog = found;
        driver->Drive(*dialog);
        if (!dialog.isNull() && dialog->isVisible()) {
            dialog->done(QDialog::Rejected);
        }
    }

    // Triggers the window's command and hands the generator dialog it opens to drive, closing it if drive left
    // it open. Nothing is driven when no dialog opens (a record that cannot be read opens none).
    static void RunDialogCommand(TfBrowse* window, const char* command, std::function<void(TfInput& dialog)> drive) {
        auto driver = std::make_shared<TDialogDriver>();
        driver->Drive = std::move(drive);
        QTimer::singleShot(0, [driver] { DriveDialog(driver); });
        Command(window, command)->trigger();
        driver->Running = false;
    }

    static QAction* Command(TfBrowse* window, const char* name) {
        return window->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Types text into widget key by key, any character as a keyboard would send it (Qt Test's own typing knows
    // ASCII only).
    static void TypeText(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            int key = Qt::Key_unknown;
            if (c.unicode() < 128 && c.isLetterOrNumber()) {
                key = c.toUpper().unicode();
            } else if (c == u'\t') {
                key = Qt::Key_Tab;
            } else if (c == u'\r' || c == u'\n') {
                key = Qt::Key_Return;
            } else if (c == u'\x1b') {
                key = Qt::Key_Escape;
            } else if (c == u'.' || c == u',' || c == u'-' || c == u' ') {
                key = c.unicode();
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &release);
        }
    }

    // Types and pastes texts into the six price edits of an open dialog, runs the wait for a new record, then
    // saves or closes it.
    void WorkDialog(TfInput& dialog, const QStringList& texts, bool newRecord, bool save) {
        for (int i = 0; i < 6; ++i) {
            const QString text = texts.value(i);
            auto* edit = Child<TNumEdit>(dialog, PriceEditNames[i]);
            edit->setFocus(Qt::TabFocusReason);
            edit->selectAll();
            if (i % 2 == 0) {
                TypeText(edit, text.left(400));
            } else {
                edit->insert(text); // pasted
            }
            // A new record's edits hold only what was typed or pasted; a stored record's may keep its own
            // value where the text was refused, or where the view is read-only.
            if (!std::isfinite(edit->Value()) || (newRecord && std::fabs(edit->Value()) >= 1e15)) {
                Fail(QStringLiteral("%1 reads as %2 after \"%3\"")
                         .arg(edit->objectName())
                         .arg(edit->Value())
                         .arg(text.left(60)));
            }
        }
        QCoreApplication::processEvents();
        auto* start = Child<QPushButton>(dialog, "bStart");
        if (newRecord && start->isEnabled() && start->isVisible()) {
            start->click(); // the wait runs in here, with the short tick
        }
        if (save) {
            auto* bSave = Child<QPushButton>(dialog, "bSave");
            if (bSave->isEnabled() && bSave->isVisible()) {
                bSave->click();
                return;
            }
        }
        Child<QPushButton>(dialog, "bClose")->click();
    }

    // Opens the pair's window on the file now in place and works it as a user would: the chart, zoom and
    // scrolling, the rows, the report and "Show record" on rows; with random = false, every row in order.
    void WorkFile(TProgram& program, const QString& pair, bool random) {
        TfBrowse* window = nullptr;
        Step(QStringLiteral("open"), [&] { window = TfBrowse::OpenBrowseWindow(*program.Main, pair); });
        if (window == nullptr) {
            Fail(FInput + QStringLiteral(": no window"));
            return;
        }
        Step(QStringLiteral("chart"), [&] { Command(window, "ToolChart")->trigger(); });
        auto* chart = Child<TPairChart>(*window, "chart");
        Step(QStringLiteral("resize"), [&] {
            window->resize(random ? FRandom.bounded(200, 1100) : 900, random ? FRandom.bounded(150, 800) : 600);
        });
        const int moves = random ? FRandom.bounded(1, 12) : 4;
        for (int i = 0; i < moves; ++i) {
            const int kind = random ? FRandom.bounded(7) : i;
            Step(QStringLiteral("chart move %1").arg(kind), [&] {
                QWidget* viewport = chart->viewport();
                const int w = std::max(viewport->width(), 2);
                const int h = std::max(viewport->height(), 2);
                switch (kind) {
                case 0: { // zoom by a drag over the dates
                    const int from = FRandom.bounded(w);
                    const int to = FRandom.bounded(w);
                    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(from, h / 2));
                    QTest::mouseMove(viewport, QPoint(to, h / 2));
                    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(to, h / 2));
                    break;
                }
                case 1: { // wheel
                    const QPoint at(w / 2, h / 2);
                    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, FRandom.bounded(-2400, 2400)),
                                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(viewport, &wheel);
                    break;
                }
                case 2: { // scroll by a drag with the right button
                    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(w / 2, h / 2));
                    QTest::mouseMove(viewport, QPoint(FRandom.bounded(w), h / 2));
                    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(FRandom.bounded(w), h / 2));
                    break;
                }
                case 3:
                    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(w / 2, h / 2));
                    break;
                case 4:
                    QTest::keyClick(Child<QTableView>(*window, "Grid"), random ? Qt::Key_PageDown : Qt::Key_End);
                    break;
                case 5:
                    QTest::keyClick(Child<QTableView>(*window, "Grid"), Qt::Key_Home);
                    break;
                default:
                    window->findChild<QToolButton*>(QStringLiteral("NavRefresh"))->click();
                }
            });
        }
        Step(QStringLiteral("report"), [&] { Command(window, "ToolHTML")->trigger(); });
        TMemTable* table = window->Table();
        const int rows = table->RecordCount();
        const int shown = random ? std::min(rows, FRandom.bounded(1, 4)) : rows;
        for (int i = 0; i < shown; ++i) {
            const int row = random ? FRandom.bounded(rows) + 1 : i + 1;
            Step(QStringLiteral("show record %1").arg(row), [&] {
                table->SetRecNo(row);
                const bool save = random && FRandom.bounded(3) == 0;
                QStringList texts;
                if (random && FRandom.bounded(2) == 0) {
                    for (int t = 0; t < 6; ++t) {
                        texts << AnyTypedText();
                    }
                }
                RunDialogCommand(window, "ToolEdit", [this, texts, save](TfInput& dialog) {
                    if (texts.isEmpty()) {
                        Child<QPushButton>(dialog, "bClose")->click();
                    } else {
                        WorkDialog(dialog, texts, false, save);
                    }
                });
            });
        }
        if (random && rows > 0 && FRandom.bounded(4) == 0) {
            Step(QStringLiteral("delete record"), [&] { Command(window, "ToolDelete")->trigger(); });
        }
        Step(QStringLiteral("close"), [&] {
            window->close();
            DeleteClosedWindows();
        });
    }

    // A new record of the pair with the texts typed and pasted into its edits, the wait run, then saved or not.
    void WorkNewRecord(TProgram& program, const QString& pair, const QStringList& texts, bool save) {
        TfBrowse* window = TfBrowse::OpenBrowseWindow(*program.Main, pair);
        Step(QStringLiteral("new record"), [&] {
            RunDialogCommand(window, "ToolNew",
                             [this, texts, save](TfInput& dialog) { WorkDialog(dialog, texts, true, save); });
        });
        Step(QStringLiteral("chart after store"), [&] {
            if (Child<TPairChart>(*window, "chart")->isHidden()) {
                Command(window, "ToolChart")->trigger();
            }
            Command(window, "ToolHTML")->trigger();
        });
        Step(QStringLiteral("close"), [&] {
            window->close();
            DeleteClosedWindows();
        });
    }

    static QString PairFile(const TProgram& program, const QString& pair) {
        QString name = pair;
        name.remove(u'/');
        return program.Folder.FilePath(name + QStringLiteral(".kvt"));
    }

    void Report(const char* part, qint64 seconds) {
        const QString line = QStringLiteral("%1: %2 actions in %3 s, %4 failures, slowest step %5 ms, resident %6 MB")
                                 .arg(QString::fromLatin1(part))
                                 .arg(FActions)
                                 .arg(seconds)
                                 .arg(FFailures.size())
                                 .arg(FSlowest)
                                 .arg(ResidentMb());
        Log().Write(line);
        qInfo("%s", qPrintable(line));
    }

    // Cases written through the table writer: the record that once hung "Show record", a row per extreme value
    // in every column, prices near the largest double (once a NaN axis) and day numbers of every kind.
    static TCases WrittenCases() {
        static const QString times[] = {QString(),
                                        QStringLiteral("0930"),
                                        QStringLiteral("930"),
                                        QStringLiteral("<b>&amp;\""),
                                        QStringLiteral("99999"),
                                        QString(255, u'<')};
        auto everyExtreme = [](const QString& path) {
            QList<TRowValues> rows;
            for (std::size_t i = 0; i < std::size(ExtremePrices); ++i) {
                TRowValues row{ExtremeDays[i % std::size(ExtremeDays)], times[i % std::size(times)], {}, {}};
                std::fill(std::begin(row.Prices), std::end(row.Prices), ExtremePrices[i]);
                rows << row;
            }
            WriteDataFile(path, TFieldType::DateTime, 255, rows);
        };
        auto nearLargest = [](const QString& path) {
            QList<TRowValues> rows;
            for (const double price : {Max, -Max, 1.7e308, 1.5, -1.7e308}) {
                TRowValues row{45000, QStringLiteral("0930"), {}, {}};
                std::fill(std::begin(row.Prices), std::end(row.Prices), price);
                row.Prices[PriceIndex(TSignalColumnId::BuySig)] = 0; // no buy signal: the record opens for editing
                rows << row;
            }
            WriteDataFile(path, TFieldType::Date, 4, rows);
        };
        auto everyDay = [](const QString& path) {
            QList<TRowValues> rows;
            for (const double day : ExtremeDays) {
                TRowValues row{day, QStringLiteral("1200"), {}, {}};
                std::fill(std::begin(row.Prices), std::end(row.Prices), 1.25);
                rows << row;
            }
            WriteDataFile(path, TFieldType::Float, 4, rows);
        };
        // A damaged file may give DATE any type: as text it is shown as it stands, in the grid, the chart's
        // labels and the report.
        auto everyDateText = [](const QString& path) {
            QList<TRowValues> rows;
            for (const QString& text : {QString(20000, u'<'), QStringLiteral("<b>").repeated(5000), QString(),
                                        QStringLiteral("31/12/9999"), QString(5000, QChar(0x4E2D))}) {
                TRowValues row{0, QStringLiteral("0930"), {}, text};
                std::fill(std::begin(row.Prices), std::end(row.Prices), 1.25);
                rows << row;
            }
            WriteDataFile(path, TFieldType::String, 4, rows);
        };
        return {
            {QStringLiteral("current 1.5, 24 hours ago 1.2e308"),
             [](const QString& path) {
                 TRowValues row{45000, QStringLiteral("0930"), {}, {}};
                 row.Prices[PriceIndex(TSignalColumnId::Current)] = 1.5;
                 row.Prices[PriceIndex(TSignalColumnId::Price24)] = 1.2e308;
                 WriteDataFile(path, TFieldType::Date, 4, {row});
             }},
            {QStringLiteral("every extreme in every column"), everyExtreme},
            {QStringLiteral("prices near the largest double"), nearLargest},
            {QStringLiteral("day numbers of every kind"), everyDay},
            {QStringLiteral("dates as long texts"), everyDateText},
        };
    }

private slots:
    void initTestCase() {
        PreviousMessageHandler = qInstallMessageHandler(CollectChartComplaints);
        QStandardPaths::setTestModeEnabled(true);
    }

    void init() {
        FActions = 0;
        FSlowest = 0;
        FFailures.clear();
    }

    // A report that cannot be written ends at its own handler with the error box; the window goes on. (The
    // test's plain application object has no last net for what escapes a handler.)
    void failingReportIsCaughtAtItsHandler() {
        TProgram program;
        TfBrowse* window = TfBrowse::OpenBrowseWindow(*program.Main, QStringLiteral("EUR/USD"));
        TSignalRec rec = MakeEmptySignalRec("EUR/USD");
        rec.Date = 45000;
        WriteShortText(rec.Time, "0930");
        rec.Current = 1.5;
        program.Dm.StoreRecord(*window->Table(), rec);
        QVERIFY(QDir(program.Folder.Path()).mkdir(QStringLiteral("talvero.htm")));
        for (QAction* command : {Command(window, "ToolHTML"), Child<QMenu>(*window, "BrowPopup")->actions().last()}) {
            program.Boxes.Messages.clear();
            command->trigger();
            QCOMPARE(program.Boxes.Messages.size(), 1);
            QCOMPARE(program.Boxes.Messages[0].Kind, TMessageKind::Error);
            QVERIFY2(program.Boxes.Messages[0].Text.startsWith(QStringLiteral("Cannot create file")),
                     qPrintable(program.Boxes.Messages[0].Text));
        }
        QVERIFY(program.Folder.ShellOpened.isEmpty());
        QVERIFY(!window->Table()->ControlsDisabled());
        // The program goes on: the next command works.
        QVERIFY(QDir(program.Folder.Path()).rmdir(QStringLiteral("talvero.htm")));
        Command(window, "ToolHTML")->trigger();
        QCOMPARE(program.Folder.ShellOpened.size(), 1);
    }

    // The cases above, the files that ever failed and the texts that ever failed in an edit.
    void keptCasesStayHarmless() {
        QElapsedTimer clock;
        clock.start();
        TProgram program;
        TCases cases = WrittenCases();
        for (const QString& file : KeptCases("*.kvt")) {
            cases.append({QFileInfo(file).fileName(), [file](const QString& path) {
                              QFile::copy(file, path);
                          }});
        }
        for (const auto& [name, write] : cases) {
            FInput = name;
            const QString pair = Pairs[static_cast<int>(qHash(name) % Pairs.size())];
            const QString path = PairFile(program, pair);
            QFile::remove(path);
            write(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            WorkFile(program, pair, false);
        }
        const QStringList textFiles = KeptCases("*.txt");
        QVERIFY(!textFiles.isEmpty());
        for (const QString& file : textFiles) {
            QFile texts(file);
            QVERIFY(texts.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(texts.readAll()).split(u'\n', Qt::SkipEmptyParts);
            for (const QString& line : lines) {
                FInput = QFileInfo(file).fileName() + QStringLiteral(" \"") + line.left(40) + u'"';
                WorkNewRecord(program, Pairs[0], QStringList(6, line), true);
            }
        }
        Report("kept cases", clock.elapsed() / 1000);
        QVERIFY2(FFailures.isEmpty(), qPrintable(FFailures.join(u'\n')));
    }

    // Random files, mutated samples and random texts for as long as asked.
    void randomInputsStayHarmless() {
        const quint32 seed = qEnvironmentVariableIsSet("TALVERO_ROBUSTNESS_SEED")
                                 ? qEnvironmentVariable("TALVERO_ROBUSTNESS_SEED").toUInt()
                                 : DefaultSeed;
        const qint64 seconds = qEnvironmentVariableIsSet("TALVERO_ROBUSTNESS_SECONDS")
                                   ? qEnvironmentVariable("TALVERO_ROBUSTNESS_SECONDS").toLongLong()
                                   : DefaultSeconds;
        FRandom.seed(seed);
        Log().Write(QStringLiteral("random part: seed %1, %2 s").arg(seed).arg(seconds));
        const QStringList samples = SampleFiles();
        QElapsedTimer clock;
        clock.start();
        qint64 round = 0;
        qint64 lastReport = 0;
        while (clock.elapsed() < seconds * 1000) {
            // A fresh program now and then, so that the tables and windows of earlier rounds do not pile up.
            TProgram program;
            for (int i = 0; i < 8 && clock.elapsed() < seconds * 1000; ++i, ++round) {
                const QString pair = Pairs[FRandom.bounded(static_cast<int>(Pairs.size()))];
                const QString path = PairFile(program, pair);
                QFile::remove(path);
                switch (FRandom.bounded(3)) {
                case 0: {
                    FInput = QStringLiteral("seed %1 round %2 (extremes)").arg(seed).arg(round);
                    static const TFieldType dateTypes[] = {TFieldType::Date, TFieldType::DateTime, TFieldType::Float};
                    static const int timeSizes[] = {4, 8, 20, 255};
                    WriteDataFile(path, dateTypes[FRandom.bounded(3)], timeSizes[FRandom.bounded(4)], ExtremeRows());
                    break;
                }
                case 1: {
                    const QString sample = samples[FRandom.bounded(static_cast<int>(samples.size()))];
                    FInput = QStringLiteral("seed %1 round %2 (%3 mutated)")
                                 .arg(seed)
                                 .arg(round)
                                 .arg(QFileInfo(sample).fileName());
                    QFile file(path);
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    QFile in(sample);
                    QVERIFY(in.open(QIODevice::ReadOnly));
                    file.write(Mutated(in.read(1 << 20)));
                    break;
                }
                default: {
                    FInput = QStringLiteral("seed %1 round %2 (typed)").arg(seed).arg(round);
                    QStringList texts;
                    for (int t = 0; t < 6; ++t) {
                        texts << AnyTypedText();
                    }
                    Log().Write(FInput + QStringLiteral(" texts: ") + texts.join(QStringLiteral(" | ")).left(2000));
                    WorkNewRecord(program, pair, texts, FRandom.bounded(2) == 0);
                    continue;
                }
                }
                KeepInput(path);
                WorkFile(program, pair, true);
            }
            if (clock.elapsed() - lastReport >= 60000) {
                lastReport = clock.elapsed();
                Report("progress", clock.elapsed() / 1000);
            }
        }
        Report("random part", clock.elapsed() / 1000);
        QVERIFY2(FFailures.isEmpty(), qPrintable(FFailures.join(u'\n')));
    }
};

} // namespace

int main(int argc, char** argv) {
    UseTestLocale();
    // Qt Test's own watchdog would end a long campaign; the test keeps its own.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    QApplication app(argc, argv);
    TestRobustness test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Robustness.moc"

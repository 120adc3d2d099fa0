// The whole program as a trader uses it: the main window, its currency menus and status bar, the browse
// windows with their commands and keys, and one record's road from the generator dialog into the data file.

#include "CoreTestSupport.h"
#include "GuiTestSupport.h"
#include "TApplication.h"
#include "TDocumentView.h"
#include "TMemTable.h"
#include "TNumEdit.h"
#include "TPairChart.h"
#include "TSignalRec.h"
#include "TStatusPanelBar.h"
#include "TestFiles.h"
#include "fmAbout.h"
#include "fmBrowse.h"
#include "fmInput.h"
#include "fmMain.h"
#include "uDM.h"
#include "uDataFile.h"
#include "uForexAPI.h"
#include "uHandlerGuard.h"
#include "uImageList.h"
#include "uMessageBox.h"
#include "uPairWindowEvent.h"
#include "uSignalColumns.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <memory>
#include <new>

namespace {

using TEngine = TProgramFolder::TEngine;

// Records what the main window was told by the browse windows, before the main window acts on it.
class TReportRecorder : public QObject {
public:
    TReportRecorder() { qApp->installEventFilter(this); } // installed last, so it looks first
    ~TReportRecorder() override { qApp->removeEventFilter(this); }

    QList<std::pair<int, QString>> Activated;
    QList<int> DestroyedCounts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (const TPairWindowEvent* report = TPairWindowEvent::From(event)) {
            if (report->Code() == pwActivated) {
                Activated.append({report->Code(), report->Name()});
            } else if (report->Code() == pwDestroyed) {
                DestroyedCounts.append(report->Count());
            }
        }
        return false;
    }
};

// A receiver that notes every event numbered WM_PAIRWINDOW delivered to it: a report's code, -1 for another
// sender's event of the same number.
class TEventTarget : public QObject {
public:
    QList<int> Codes;

protected:
    bool event(QEvent* event) override {
        if (event->type() == WM_PAIRWINDOW) {
            const TPairWindowEvent* report = TPairWindowEvent::From(event);
            Codes.append(report != nullptr ? report->Code() : -1);
            return true;
        }
        return QObject::event(event);
    }
};

// Another sender's event that uses the number 1124, laid out so that reading it as a report would find code
// 1 and a pair name.
class TForeignEvent : public QEvent {
public:
    TForeignEvent() : QEvent(WM_PAIRWINDOW) {}
    int Code = pwActivated;
    QString Name = QStringLiteral("XXX/YYY");
    int Count = 0;
};

// One program as it starts, with the engine; it waits for the about box of the first showing to be closed and
// for the main window to become active.
struct TProgram : TTestProgram {
    explicit TProgram(TEngine engine = TEngine::Present) : TTestProgram(engine) {
        QTRY_COMPARE_WITH_TIMEOUT(AboutBoxesShown, 1, 5000);
        // Shortcuts work only in the active window.
        Main->activateWindow();
        if (!QTest::qWaitForWindowActive(Main.get())) {
            qFatal("the main window did not become active");
        }
    }

    // Closes every about box that shows, counting them.
    void AcceptAboutBoxes() { CloseAboutBoxesAsTheyShow(*Main, &AboutBoxesShown); }

    TfBrowse* Open(const QString& pair) {
        TfBrowse* window = TfBrowse::OpenBrowseWindow(*Main, pair);
        QCoreApplication::processEvents(); // the window's report is posted
        return window;
    }

    QString Panel(int panel) const { return Child<TStatusPanelBar>(*Main, "Bar")->PanelText(panel); }

    QStringList MenuBarTitles() const {
        QStringList titles;
        for (QAction* action : Main->menuBar()->actions()) {
            titles << action->text().remove(u'&');
        }
        return titles;
    }

    QStringList WindowNames() const {
        QStringList names;
        for (TfBrowse* window : Main->BrowseWindows()) {
            names << window->PairName();
        }
        return names;
    }
};

QAction* ActionNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    qFatal("menu has no item %s", qPrintable(text));
}

// The generator's six prices typed in, Start pressed, the wait run and Save pressed.
void ComputeAndSave(TfInput& dialog) {
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    TypePrice(dialog, "eHigh", QStringLiteral("2.312"));
    TypePrice(dialog, "eCurrent", QStringLiteral("2.3"));
    TypePrice(dialog, "eLow", QStringLiteral("2.297"));
    TypePrice(dialog, "ePrice24", QStringLiteral("2.295"));
    TypePrice(dialog, "ePrice48", QStringLiteral("2.305"));
    TypePrice(dialog, "ePrice64", QStringLiteral("2.29"));
    auto* start = Child<QPushButton>(dialog, "bStart");
    QVERIFY(start->isEnabled());
    start->click();
    auto* save = Child<QPushButton>(dialog, "bSave");
    QVERIFY(save->isEnabled());
    QVERIFY(Child<QWidget>(dialog, "GroupSig")->isVisibleTo(&dialog));
    save->click();
}

// Stores a record through the data module, as a saved generator dialog would.
void StoreRecord(TProgram& program, TfBrowse& window, double day, const char* time, double current) {
    TSignalRec rec = MakeEmptySignalRec(window.PairName().toLatin1().toStdString());
    rec.Date = day;
    WriteShortText(rec.Time, time);
    rec.Current = rec.Highest = rec.Lowest = rec.Price24 = rec.Price48 = rec.Price64 = current;
    rec.BuySig = rec.SellSig = current;
    QVERIFY(program.Dm.StoreRecord(*window.Table(), rec));
}

// Fails the test if a generator dialog opens within the next moments (and closes it).
struct TNoGeneratorWatch {
    TNoGeneratorWatch() {
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<TfInput*>(QApplication::activeModalWidget())) {
                ++Opened;
                dialog->done(QDialog::Rejected);
            }
        });
        FPoll.start(1);
    }
    int Opened = 0;

private:
    QTimer FPoll;
};

} // namespace

class TestWorkspace : public QObject {
    Q_OBJECT

    // The generator's wait in ticks of milliseconds instead of seconds, for every test.
    const TServicesScope FQuickTicks{WithTickInterval(std::chrono::milliseconds(1))};

private slots:
    void cleanup() { DeleteClosedWindows(); }
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        TApplication::ApplyProgramStyle();
    }

    void programStyleGivesQuickAquaHintsAndTheBaseOverflowPictures() {
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1);
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 255));

        // The overflow pictures are fetched late, but must draw as the base style's own.
        const QStyle* base = qobject_cast<QProxyStyle*>(QApplication::style())->baseStyle();
        for (const auto picture :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QImage expected = base->standardIcon(picture).pixmap(16).toImage();
            QVERIFY(!expected.isNull());
            QCOMPARE(QApplication::style()->standardIcon(picture).pixmap(16).toImage(), expected);
        }
        TProgram program;
        auto* overflow = program.Main->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(overflow != nullptr);
        QCOMPARE(overflow->icon().pixmap(16).toImage(),
                 base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage());
    }

    void startShowsTheAboutBoxOnce() {
        TProgram program;
        QCOMPARE(program.Main->windowTitle(), QStringLiteral("TALVERO - Forex Automatic Day Trading System"));
        QCOMPARE(program.Panel(1), QStringLiteral("Forex-KVT"));
        QCOMPARE(program.Panel(2), TfMain::StartKeyHelp());
        program.Main->hide();
        program.Main->show();
        program.Main->activateWindow();
        QTest::qWait(50);
        QCOMPARE(program.AboutBoxesShown, 1);

        // The about box itself: the pairs, the version text, and links through the shell.
        TAboutBox box;
        QCOMPARE(Child<QLabel>(box, "Version")->text(), QStringLiteral("Version: N/A"));
        auto* pairs = Child<QListWidget>(box, "CList");
        QCOMPARE(pairs->count(), 13);
        QCOMPARE(pairs->item(0)->text(), QStringLiteral("GBP/CHF"));
        QCOMPARE(pairs->item(12)->text(), QStringLiteral("CHF/JPY"));
        box.httplinkClick();
        box.mailtoClick();
        QCOMPARE(program.Folder.ShellOpened.size(), 2);
        QVERIFY(program.Folder.ShellOpened[1].startsWith(QStringLiteral("mailto:")));

        // Panel1: a lowered bevel outside (dark at the top left, light at the bottom right) around a raised one.
        auto* panel = Child<QWidget>(box, "Panel1");
        QCOMPARE(panel->geometry(), QRect(8, 8, 281, 249));
        const QImage bevels = panel->grab().toImage();
        const QRgb dark = panel->palette().dark().color().rgb();
        const QRgb light = panel->palette().light().color().rgb();
        QVERIFY(dark != light);
        const QPoint topLeft(0, 140);
        const QPoint bottomRight(panel->width() - 1, 140);
        QCOMPARE(bevels.pixel(topLeft), dark);
        QCOMPARE(bevels.pixel(topLeft + QPoint(1, 0)), light);
        QCOMPARE(bevels.pixel(bottomRight), light);
        QCOMPARE(bevels.pixel(bottomRight - QPoint(1, 0)), dark);
        QCOMPARE(bevels.pixel(QPoint(140, 0)), dark);
        QCOMPARE(bevels.pixel(QPoint(140, panel->height() - 2)), dark);
    }

    void currencyMenusOfferThirteenPairs() {
        TProgram program;
        for (const QMenu* menu : {Child<QMenu>(*program.Main, "OpenCurr"), Child<QMenu>(*program.Main, "Popup")}) {
            QStringList captions;
            for (const QAction* item : menu->actions()) {
                QVERIFY(item->isEnabled());
                QVERIFY(!item->icon().isNull());
                captions << item->text();
            }
            QStringList pairs;
            GetCurrencyList(pairs);
            QCOMPARE(captions, pairs);
        }
    }

    void pairsOpenFromEveryMenuOnceEach() {
        TProgram program;
        auto* popup = Child<QMenu>(*program.Main, "Popup");
        ActionNamed(*Child<QMenu>(*program.Main, "OpenCurr"), QStringLiteral("GBP/CHF"))->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(program.WindowNames(), QStringList{QStringLiteral("GBP/CHF")});
        QCOMPARE(program.Panel(1), QStringLiteral("GBP/CHF"));
        QCOMPARE(program.Panel(2), TfMain::KeyHelp(false));
        QVERIFY(!program.Panel(2).contains(QStringLiteral("CTRL+TAB")));

        ActionNamed(*popup, QStringLiteral("EUR/USD"))->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(program.Panel(1), QStringLiteral("EUR/USD"));
        QVERIFY(program.Panel(2).startsWith(QStringLiteral("  CTRL+TAB - select window")));

        // The same pair again: its window comes to the front, nothing is added.
        TfBrowse* gbpChf = program.Main->BrowseWindows().front();
        TMemTable* table = gbpChf->Table();
        ActionNamed(*popup, QStringLiteral("GBP/CHF"))->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(program.Main->MdiArea()->activeSubWindow(), gbpChf);
        QCOMPARE(gbpChf->Table(), table);
        QCOMPARE(program.WindowNames().size(), 2);

        // A caption with an accelerator mark opens the pair without it.
        program.Main->CurrencyItemClick(QStringLiteral("&USD/JPY"));
        QCoreApplication::processEvents();
        TfBrowse* usdJpy = program.Main->BrowseWindows().back();
        QCOMPARE(usdJpy->windowTitle(), QStringLiteral("USD/JPY"));
        QCOMPARE(Child<TStatusPanelBar>(*usdJpy, "sbar")->PanelText(0), QStringLiteral("USD/JPY"));
        QCOMPARE(program.MenuBarTitles(),
                 (QStringList{QStringLiteral("File"), QStringLiteral("Window"), QStringLiteral("Help"),
                              QStringLiteral("GBP/CHF"), QStringLiteral("EUR/USD"), QStringLiteral("USD/JPY")}));

        // F2, from the grid of a browse window too, drops the popup at the frame's corner.
        auto* grid = Child<QTableView>(*usdJpy, "Grid");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->pos(), program.Main->frameGeometry().topLeft() + QPoint(16, 32));
        popup->close();
    }

    // A closed window's table goes with it: nothing reaches it any more, and the pair opened again reads its
    // file afresh into a table of its own.
    void closingAWindowLetsGoOfItsTable() {
        TProgram program;
        TfBrowse* window = TfBrowse::OpenBrowseWindow(*program.Main, QStringLiteral("GBP/CHF"));
        StoreRecord(program, *window, 45000, "0930", 1.5);
        const QPointer<TMemTable> table = window->Table();
        QCOMPARE(table->parent(), &program.Dm);
        window->close();
        DeleteClosedWindows();
        QTRY_VERIFY(table.isNull());
        QVERIFY(program.Dm.findChildren<TMemTable*>().isEmpty());

        TfBrowse* again = TfBrowse::OpenBrowseWindow(*program.Main, QStringLiteral("GBP/CHF"));
        QCOMPARE(again->Table()->RecordCount(), 1);
        QCOMPARE(program.Dm.findChildren<TMemTable*>().size(), 1);
    }

    void closeRequestsCloseTheActiveWindowThenTheProgram() {
        TProgram program;
        TReportRecorder reports;
        for (const char* pair : {"GBP/CHF", "EUR/USD", "USD/JPY"}) {
            program.Open(QString::fromLatin1(pair));
        }
        QCOMPARE(program.MenuBarTitles().size(), 6);
        for (int open = 3; open > 0; --open) {
            QVERIFY(!program.Main->close());
            QCoreApplication::processEvents();
            QTRY_COMPARE(program.WindowNames().size(), open - 1);
            QCOMPARE(program.MenuBarTitles().size(), 3 + open - 1);
            if (open > 1) { // the window that became active reports itself
                const auto* active = qobject_cast<TfBrowse*>(program.Main->MdiArea()->activeSubWindow());
                QVERIFY(active != nullptr);
                QTRY_COMPARE(program.Panel(1), active->PairName());
            }
        }
        QCOMPARE(reports.DestroyedCounts, (QList<int>{3, 2, 1}));
        QCOMPARE(program.Panel(1), QStringLiteral("Forex-KVT"));
        QVERIFY(program.Main->isVisible());
        QVERIFY(program.Main->close());
        QVERIFY(!program.Main->isVisible());
    }

    void exitProgramEndsAtOnce() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        program.Open(QStringLiteral("EUR/USD"));
        QTest::keyClick(Child<QTableView>(*window, "Grid"), Qt::Key_F4, Qt::AltModifier);
        QTRY_VERIFY(!program.Main->isVisible());
    }

    void oneRecordFromTheGeneratorIntoTheFile() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        auto* sbar = Child<TStatusPanelBar>(*window, "sbar");
        QCOMPARE(sbar->PanelText(1), QStringLiteral("Empty"));
        const QString dataFile = program.Folder.FilePath(QStringLiteral("GBPCHF.kvt"));
        QVERIFY(!QFileInfo::exists(dataFile));

        bool newRecordWasEmpty = false;
        WhenGeneratorOpens([&](TfInput& dialog) {
            newRecordWasEmpty = Child<TNumEdit>(dialog, "eCurrent")->Value() == 0.0;
            ComputeAndSave(dialog);
        });
        auto* grid = Child<QTableView>(*window, "Grid");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(newRecordWasEmpty);
        QCOMPARE(window->Table()->RecordCount(), 1);
        QCOMPARE(sbar->PanelText(1), QStringLiteral("1 of 1"));
        QVERIFY(QFileInfo(dataFile).size() == 607 + 167);
        const int buySig = window->Table()->FieldByName(ColumnName(TSignalColumnId::BuySig));
        QVERIFY(std::get<double>(window->Table()->Value(buySig)) > 0.0);

        // Showing the computed record opens the read-only view; closing it changes nothing.
        const QByteArray before = ReadBytes(dataFile);
        bool readOnly = false;
        WhenGeneratorOpens([&](TfInput& dialog) {
            readOnly = !Child<QPushButton>(dialog, "bStart")->isVisibleTo(&dialog) &&
                       !Child<QPushButton>(dialog, "bSave")->isVisibleTo(&dialog) &&
                       Child<QPushButton>(dialog, "bClose")->isVisibleTo(&dialog);
            Child<QPushButton>(dialog, "bClose")->click();
        });
        QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(readOnly);
        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void deleteAsksAndDeletesOnlyOnYes() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        StoreRecord(program, *window, 40000, "0930", 1.5);
        StoreRecord(program, *window, 40001, "0930", 1.6);
        auto* grid = Child<QTableView>(*window, "Grid");
        grid->setFocus();
        {
            TBoxRecorder boxes({TMessageButton::No, TMessageButton::Yes});
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ShiftModifier);
            const QList<TMessageRequest>& asked = boxes.Messages;
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].Kind, TMessageKind::Warning);
            QCOMPARE(asked[0].Title, QStringLiteral("Warning"));
            QCOMPARE(asked[0].Text, QStringLiteral("Delete record! Are you sure?"));
            QCOMPARE(asked[0].Buttons, (QList<TMessageButton>{TMessageButton::Yes, TMessageButton::No}));
            QCOMPARE(window->Table()->RecordCount(), 2);

            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(asked.size(), 2);
            QCOMPARE(window->Table()->RecordCount(), 1);
            QCOMPARE(Child<TStatusPanelBar>(*window, "sbar")->PanelText(1), QStringLiteral("1 of 1"));
        }
        // The program's recorder answers again (with Yes, the first button), and saw none of the boxes above.
        QVERIFY(program.Boxes.Messages.isEmpty());
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(program.Boxes.Messages.size(), 1);
        QCOMPARE(window->Table()->RecordCount(), 0);
    }

    void emptyTableDisablesShowDeleteChartAndReport() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        for (const char* name : {"ToolEdit", "ToolDelete", "ToolChart", "ToolHTML"}) {
            QVERIFY2(!Child<QAction>(*window, name)->isEnabled(), name);
        }
        QVERIFY(Child<QAction>(*window, "ToolNew")->isEnabled());

        TNoGeneratorWatch watch;
        auto* grid = Child<QTableView>(*window, "Grid");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Delete);
        auto* windowMenu = Child<QMenu>(*window, "WindowMenuEntry");
        for (const QMenu* menu : {Child<QMenu>(*window, "BrowPopup"), windowMenu}) {
            for (const char* item : {"Show record", "Delete record", "Show/Hide chart", "HTML report"}) {
                ActionNamed(*menu, QString::fromLatin1(item))->trigger();
            }
        }
        QTest::qWait(20);
        QCOMPARE(watch.Opened, 0);
        QVERIFY(program.Boxes.Messages.isEmpty());
        QVERIFY(Child<TPairChart>(*window, "chart")->isHidden());
        QVERIFY(program.Folder.ShellOpened.isEmpty());
        QVERIFY(!QFileInfo::exists(program.Folder.FilePath(QStringLiteral("talvero.htm"))));

        // New record still opens the generator, from the key and from the menus.
        QTest::keyClick(grid, Qt::Key_Insert);
        ActionNamed(*windowMenu, QStringLiteral("New record"))->trigger();
        QTRY_COMPARE(watch.Opened, 2);
        QCOMPARE(window->Table()->RecordCount(), 0);
    }

    void menuBarEntryActsOnItsOwnWindow() {
        TProgram program;
        TfBrowse* first = program.Open(QStringLiteral("GBP/CHF"));
        StoreRecord(program, *first, 40000, "0930", 1.5);
        TfBrowse* second = program.Open(QStringLiteral("EUR/USD"));
        StoreRecord(program, *second, 40000, "0930", 1.1);
        QCOMPARE(program.Main->MdiArea()->activeSubWindow(), second);

        ActionNamed(*Child<QMenu>(*first, "WindowMenuEntry"), QStringLiteral("Delete record"))->trigger();
        QCOMPARE(program.Main->MdiArea()->activeSubWindow(), first);
        QCOMPARE(program.Boxes.Messages.size(), 1);
        QCOMPARE(first->Table()->RecordCount(), 0);
        QCOMPARE(second->Table()->RecordCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(program.Panel(1), QStringLiteral("GBP/CHF"));
    }

    // Each navigator button moves the row its own way and is off where it cannot move; Refresh is always on.
    void navigatorButtonsMoveTheRowAndFollowIt() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        const char* const buttons[] = {"NavFirst", "NavPrior", "NavNext", "NavLast", "NavRefresh"};
        const auto enabled = [&] {
            QString states;
            for (const char* name : buttons) {
                states += Child<QWidget>(*window, name)->isEnabled() ? u'1' : u'0';
            }
            return states;
        };
        QCOMPARE(enabled(), QStringLiteral("00001")); // no rows
        for (int day = 0; day < 3; ++day) {
            StoreRecord(program, *window, 40000 + day, "1200", 1.5 + day / 10.0);
        }
        window->Table()->First();
        auto* sbar = Child<TStatusPanelBar>(*window, "sbar");
        QCOMPARE(enabled(), QStringLiteral("00111"));
        const struct {
            const char* Button;
            const char* Position;
            const char* Enabled;
        } steps[] = {{"NavNext", "2 of 3", "11111"},
                     {"NavLast", "3 of 3", "11001"},
                     {"NavPrior", "2 of 3", "11111"},
                     {"NavFirst", "1 of 3", "00111"},
                     {"NavRefresh", "1 of 3", "00111"}};
        for (const auto& step : steps) {
            QTest::mouseClick(Child<QWidget>(*window, step.Button), Qt::LeftButton);
            QCOMPARE(sbar->PanelText(1), QString::fromLatin1(step.Position));
            QCOMPARE(enabled(), QString::fromLatin1(step.Enabled));
        }
    }

    void rowPositionAndChartHeightFollowTheWindow() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        for (int day = 0; day < 3; ++day) {
            StoreRecord(program, *window, 40000 + day, "1200", 1.5 + day / 10.0);
        }
        window->Table()->First();
        auto* sbar = Child<TStatusPanelBar>(*window, "sbar");
        QCOMPARE(sbar->PanelText(1), QStringLiteral("1 of 3"));
        QTest::mouseClick(Child<QWidget>(*window, "NavLast"), Qt::LeftButton);
        QCOMPARE(sbar->PanelText(1), QStringLiteral("3 of 3"));

        const struct {
            int OuterHeight;
            int ChartHeight;
        } heights[] = {{600, 200}, {601, 200}, {602, 200}, {603, 201}};
        for (const auto& h : heights) {
            window->resize(700, h.OuterHeight);
            QCOMPARE(Child<TPairChart>(*window, "chart")->height(), h.ChartHeight);
        }
    }

    void tileSideBySideAndCascade() {
        TProgram program;
        for (const char* pair : {"GBP/CHF", "EUR/USD", "USD/JPY"}) {
            program.Open(QString::fromLatin1(pair));
        }
        const auto checkTiled = [&] {
            const QRect area = program.Main->MdiArea()->viewport()->rect();
            int left = 0;
            for (const QMdiSubWindow* window : program.Main->MdiArea()->subWindowList()) {
                QCOMPARE(window->geometry().left(), left);
                QCOMPARE(window->geometry().top(), 0);
                QCOMPARE(window->height(), area.height());
                QVERIFY(qAbs(window->width() - area.width() / 3) <= 1);
                left = window->geometry().right() + 1;
            }
            QCOMPARE(left, area.width());
        };
        QTest::keyClick(program.Main.get(), Qt::Key_F3);
        checkTiled();
        // Tiled once: a later resize of the frame leaves the windows where they are, until Tile again.
        QList<QRect> tiled;
        for (const QMdiSubWindow* window : program.Main->MdiArea()->subWindowList()) {
            tiled << window->geometry();
        }
        const QSize before = program.Main->MdiArea()->viewport()->size();
        program.Main->resize(program.Main->width() - 150, program.Main->height() - 60);
        QTRY_VERIFY(program.Main->MdiArea()->viewport()->size() != before);
        QTest::qWait(20);
        for (int i = 0; i < tiled.size(); ++i) {
            QCOMPARE(program.Main->MdiArea()->subWindowList()[i]->geometry(), tiled[i]);
        }
        QTest::keyClick(program.Main.get(), Qt::Key_F3);
        checkTiled();
        const QRect area = program.Main->MdiArea()->viewport()->rect();

        QTest::keyClick(program.Main.get(), Qt::Key_F4);
        const QList<QMdiSubWindow*> stacked = program.Main->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        for (int i = 1; i < stacked.size(); ++i) {
            const QPoint step = stacked[i]->pos() - stacked[i - 1]->pos();
            QVERIFY(step.x() > 0 && step.x() == step.y());
            QCOMPARE(stacked[i]->size(), stacked[0]->size());
        }
        QCOMPARE(stacked.back()->geometry().bottomRight(), area.bottomRight());
        QCOMPARE(program.Main->MdiArea()->activeSubWindow(), stacked.back());
    }

    // Each kind of message has its own box, whoever raises it: the core's reports as the desktop's services show
    // them, a handler's failure, and a typed value that is no valid input (with the beep).
    void eachKindOfMessageHasItsOwnBox() {
        TBoxRecorder boxes;
        const TServicesScope desktop([](TServices& services) { services.Report = DesktopServices().Report; });
        Report({TReportKind::Failure, QStringLiteral("Stream read error")});
        Report({TReportKind::Notice, QStringLiteral("A copy is kept.")});
        RunGuarded([] { throw TFailure(QStringLiteral("Cannot create file")); });
        RunGuarded([] { throw std::bad_alloc(); });
        PresentInvalidInput(nullptr);

        using enum TMessageKind;
        using enum TMessageButton;
        const QList<TMessageRequest> expected{
            {Error, QStringLiteral("Error"), QStringLiteral("TALVERO error! Stream read error"), {Cancel}},
            {Information, QStringLiteral("TALVERO"), QStringLiteral("A copy is kept."), {Ok}},
            {Error, QStringLiteral("Error"), QStringLiteral("Cannot create file"), {Ok}},
            {Error, QStringLiteral("Error"), QStringLiteral("Out of memory"), {Ok}},
            {Error,
             QStringLiteral("TALVERO"),
             QStringLiteral("Invalid input value.  Use escape key to abandon changes"),
             {Ok}},
        };
        QCOMPARE(boxes.Messages.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(boxes.Messages[i].Kind, expected[i].Kind);
            QCOMPARE(boxes.Messages[i].Title, expected[i].Title);
            QCOMPARE(boxes.Messages[i].Text, expected[i].Text);
            QCOMPARE(boxes.Messages[i].Buttons, expected[i].Buttons);
        }
        QCOMPARE(boxes.Beeps, 1);
    }

    void failingStoreIsShownInTheErrorBoxAndTheWindowGoesOn() {
        TProgram program;
        // The program's own error box, answered by the recorder.
        const TServicesScope errorBox([](TServices& services) { services.Report = DesktopServices().Report; });
        QVERIFY(QDir().mkpath(program.Folder.FilePath(QStringLiteral("GBPCHF.kvt")))); // the file cannot be written
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        WhenGeneratorOpens(ComputeAndSave);
        auto* grid = Child<QTableView>(*window, "Grid");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        QVERIFY(!QTest::currentTestFailed());

        QCOMPARE(program.Boxes.Messages.size(), 1);
        const TMessageRequest& box = program.Boxes.Messages[0];
        QCOMPARE(box.Kind, TMessageKind::Error);
        QCOMPARE(box.Title, QStringLiteral("Error"));
        QVERIFY(box.Text.startsWith(QStringLiteral("TALVERO error! Cannot create file \"")));
        QCOMPARE(box.Buttons, QList<TMessageButton>{TMessageButton::Cancel});
        // The row stays in the window, which goes on working.
        QVERIFY(window->isVisible());
        QCOMPARE(window->Table()->RecordCount(), 1);
        QCOMPARE(Child<TStatusPanelBar>(*window, "sbar")->PanelText(1), QStringLiteral("1 of 1"));
    }

    // The keys the status bar names reach the grid at once, whichever way a window came to the front, and
    // stay there after dialogs, Tile, Cascade and clicks on the tool and navigator buttons.
    void gridHasTheKeysWheneverAWindowComesToTheFront() {
        TProgram program;
        // Where the keys go with the frame active, as the desktop makes it again after a dialog has closed.
        const auto keysGoTo = [&](const QWidget* grid) {
            if (QApplication::activeWindow() == nullptr) {
                program.Main->activateWindow();
            }
            return QApplication::focusWidget() == grid;
        };
        ActionNamed(*Child<QMenu>(*program.Main, "Popup"), QStringLiteral("GBP/CHF"))->trigger();
        TfBrowse* first = program.Main->BrowseWindows().back();
        auto* firstGrid = Child<QTableView>(*first, "Grid");
        QTRY_VERIFY(keysGoTo(firstGrid));
        for (int day = 0; day < 3; ++day) {
            StoreRecord(program, *first, 40000 + day, "1200", 1.5);
        }
        first->Table()->First();
        auto* sbar = Child<TStatusPanelBar>(*first, "sbar");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(sbar->PanelText(1), QStringLiteral("2 of 3"));
        // Home and End move between records, not columns.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(sbar->PanelText(1), QStringLiteral("3 of 3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(sbar->PanelText(1), QStringLiteral("1 of 3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);

        ActionNamed(*Child<QMenu>(*program.Main, "OpenCurr"), QStringLiteral("EUR/USD"))->trigger();
        TfBrowse* second = program.Main->BrowseWindows().back();
        auto* secondGrid = Child<QTableView>(*second, "Grid");
        QTRY_VERIFY(keysGoTo(secondGrid));

        // Ctrl+Tab, a click on the title, the menu-bar entry, the pair chosen again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(program.Main->MdiArea()->activeSubWindow(), first);
        QTRY_VERIFY(keysGoTo(firstGrid));
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() / 2, 6));
        QTRY_COMPARE(program.Main->MdiArea()->activeSubWindow(), second);
        QTRY_VERIFY(keysGoTo(secondGrid));
        emit Child<QMenu>(*first, "WindowMenuEntry")->aboutToShow();
        QTRY_VERIFY(keysGoTo(firstGrid));
        program.Main->CurrencyItemClick(QStringLiteral("EUR/USD"));
        QTRY_VERIFY(keysGoTo(secondGrid));
        program.Main->CurrencyItemClick(QStringLiteral("GBP/CHF"));
        QTRY_VERIFY(keysGoTo(firstGrid));

        // Tool and navigator buttons and the chart take no focus; Tile and Cascade hand it back to the grid.
        for (const char* name : {"NavNext", "ToolChart", "NavFirst"}) {
            QTest::mouseClick(Child<QWidget>(*first, name), Qt::LeftButton);
            QVERIFY2(keysGoTo(firstGrid), name);
        }
        QTest::mouseClick(Child<TPairChart>(*first, "chart"), Qt::LeftButton);
        QVERIFY(keysGoTo(firstGrid));
        QCOMPARE(sbar->PanelText(1), QStringLiteral("1 of 3"));
        for (const Qt::Key key : {Qt::Key_F3, Qt::Key_F4}) {
            first->setFocus(); // as the area leaves it: on the window itself
            QTest::keyClick(program.Main.get(), key);
            QTRY_VERIFY(keysGoTo(firstGrid));
        }

        // After the generator dialog the next key works in the grid again.
        WhenGeneratorOpens([](TfInput& dialog) { dialog.done(QDialog::Rejected); });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        QTRY_VERIFY(keysGoTo(firstGrid));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(program.Boxes.Messages.size(), 1); // the warning, answered Yes
        QCOMPARE(first->Table()->RecordCount(), 2);
        QTRY_VERIFY(keysGoTo(firstGrid));
    }

    // Another writer changes the pair's file beside the open window: the window shows the file's rows within
    // about a second, on the same row, with its chart refilled. Its own writes are not read back, a damaged file
    // leaves the rows alone until the next change reports it, and while a dialog of the window is open the rows
    // hold still.
    void windowFollowsItsFile() {
        TProgram program;
        Tdm other; // the second instance, on the same folder
        TMemTable* otherTable = other.OpenCurrencyTable(QStringLiteral("GBP/CHF"));
        const auto otherStores = [&](double day) {
            TSignalRec rec = MakeEmptySignalRec("GBP/CHF");
            rec.Date = day;
            WriteShortText(rec.Time, "1200");
            rec.Current = rec.Highest = rec.Lowest = rec.Price24 = rec.Price48 = rec.Price64 = 1.5;
            QVERIFY(other.StoreRecord(*otherTable, rec));
        };
        for (int day = 0; day < 4; ++day) {
            otherStores(40000 + day);
        }
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        TMemTable* table = window->Table();
        auto* sbar = Child<TStatusPanelBar>(*window, "sbar");
        auto* chart = Child<TPairChart>(*window, "chart");
        table->SetRecNo(2);
        Child<QAction>(*window, "ToolChart")->trigger();
        QCOMPARE(SeriesOf(chart, 0)->count(), 4);
        const auto currentDay = [&] {
            return AsDouble(table->Value(QStringLiteral("DATE")));
        };
        QCOMPARE(currentDay(), 40002.0);

        // A delete by the other instance (its file replaced through a temporary one) shows at once.
        otherTable->First();
        QVERIFY(other.DeleteCurrentRecord(*otherTable));
        QTRY_COMPARE_WITH_TIMEOUT(table->RecordCount(), 3, 2000);
        QCOMPARE(currentDay(), 40002.0);
        QCOMPARE(sbar->PanelText(1), QStringLiteral("1 of 3"));
        QCOMPARE(SeriesOf(chart, 0)->count(), 3);

        // The file written in place, as other tools may: a row added.
        const QString path = table->PersistentFile;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray threeRows = file.readAll();
        file.close();
        otherStores(40010);
        QTRY_COMPARE_WITH_TIMEOUT(table->RecordCount(), 4, 2000);
        QFile inPlace(path);
        QVERIFY(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(inPlace.write(threeRows), threeRows.size());
        inPlace.close();
        QTRY_COMPARE_WITH_TIMEOUT(table->RecordCount(), 3, 2000);
        QCOMPARE(currentDay(), 40002.0);

        // The window's own write is not read again.
        QSignalSpy reads(table, &TMemTable::DataChanged);
        StoreRecord(program, *window, 40020, "1200", 1.7);
        QCOMPARE(table->RecordCount(), 4);
        reads.clear();
        QTest::qWait(3 * TDataFileWatch::SettleTime.count());
        QCOMPARE(reads.size(), 0);

        // A dialog of the window holds the rows still; they follow once it has closed.
        WhenGeneratorOpens([&](TfInput& dialog) {
            TMemTable* now = other.OpenCurrencyTable(QStringLiteral("GBP/CHF"));
            now->First();
            QVERIFY(other.DeleteCurrentRecord(*now)); // the window's own row, the newest
            QTest::qWait(3 * TDataFileWatch::SettleTime.count());
            QCOMPARE(table->RecordCount(), 4);
            dialog.done(QDialog::Rejected);
        });
        Child<QAction>(*window, "ToolNew")->trigger();
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE_WITH_TIMEOUT(table->RecordCount(), 3, 2000);

        // A damaged file leaves the rows as they are and says nothing, until the next change reports it.
        QSaveFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a table");
        QVERIFY(damaged.commit());
        QTest::qWait(3 * TDataFileWatch::SettleTime.count());
        QCOMPARE(table->RecordCount(), 3);
        QCOMPARE(SeriesOf(chart, 0)->count(), 3);
        QVERIFY(program.Folder.Errors.isEmpty());
        QVERIFY(program.Boxes.Messages.isEmpty());
        StoreRecord(program, *window, 40030, "1200", 1.8);
        QCOMPARE(program.Folder.Errors.size(), 1);
        QVERIFY2(program.Folder.Errors[0].contains(QStringLiteral("could not be read whole")),
                 qPrintable(program.Folder.Errors[0]));
        QCOMPARE(table->RecordCount(), 4);
    }

    void helpCommandsOpenTheDocumentsThatArePresent() {
        TProgram program;
        program.Main->HelpClick();
        program.Main->TextHelpClick();
        program.Main->Readme1Click();
        QVERIFY(program.Folder.ShellOpened.isEmpty());
        QVERIFY(program.Folder.DocumentsShown.isEmpty());

        for (const char* document : {"fxhelp.hlp", "fxguide.hlp", "readme.txt"}) {
            QFile file(program.Folder.FilePath(QString::fromLatin1(document)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QTest::keyClick(program.Main.get(), Qt::Key_F1);
        program.Main->TextHelpClick();
        program.Main->Readme1Click();
        // The help files in the program's own viewer; the read-me, plain text, through the shell.
        QCOMPARE(program.Folder.DocumentsShown, (QStringList{program.Folder.FilePath(QStringLiteral("fxhelp.hlp")),
                                                             program.Folder.FilePath(QStringLiteral("fxguide.hlp"))}));
        QCOMPARE(program.Folder.ShellOpened, QStringList{program.Folder.FilePath(QStringLiteral("readme.txt"))});
    }

    // The help documents in the program's viewer: their text, read-only, one window per document, closed by
    // Escape or Close, with the keys back in the grid afterwards.
    void helpDocumentsShowInTheProgramsViewer() {
        TProgram program;
        const TServicesScope viewer(
            [](TServices& services) { services.ShowDocument = DesktopServices().ShowDocument; });
        const auto write = [&](const char* name, const QByteArray& text) {
            QFile file(program.Folder.FilePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        const QByteArray help = "TALVERO - Forex Automatic Day Trading System\nHelp\n======\n\nF2 opens a pair.\n";
        write("fxhelp.hlp", help);
        write("fxguide.hlp", "Step 1: open a pair.\n");
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        auto* grid = Child<QTableView>(*window, "Grid");
        QTRY_VERIFY(grid->hasFocus());
        const auto views = [] {
            QList<TDocumentView*> shown;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* view = qobject_cast<TDocumentView*>(widget); view != nullptr && view->isVisible()) {
                    shown << view;
                }
            }
            return shown;
        };

        QTest::keyClick(grid, Qt::Key_F1);
        QTRY_COMPARE(views().size(), 1);
        TDocumentView* view = views().front();
        QCOMPARE(view->windowTitle(), QStringLiteral("TALVERO - Forex Automatic Day Trading System - Help"));
        QCOMPARE(view->accessibleName(), view->windowTitle());
        QCOMPARE(view->Text(), QString::fromLatin1(help));
        QVERIFY(Child<QPlainTextEdit>(*view, "DocumentText")->isReadOnly());
        program.Main->HelpClick(); // asked again: the same window comes to the front
        QCOMPARE(views(), QList<TDocumentView*>{view});
        QTest::keyClick(Child<QPlainTextEdit>(*view, "DocumentText"), Qt::Key_Escape);
        QTRY_VERIFY(views().isEmpty());

        // A document without the heading is captioned with its file name; Close closes it.
        program.Main->TextHelpClick();
        QTRY_COMPARE(views().size(), 1);
        QCOMPARE(views().front()->windowTitle(), QStringLiteral("fxguide.hlp"));
        QCOMPARE(views().front()->Text(), QStringLiteral("Step 1: open a pair.\n"));
        Child<QPushButton>(*views().front(), "bClose")->click();
        QTRY_VERIFY(views().isEmpty());
        program.Main->activateWindow();
        QTRY_VERIFY(grid->hasFocus());
        QVERIFY(program.Folder.ShellOpened.isEmpty());
    }

    // Where nothing on the desktop opens files, the read-me still shows: in the program's viewer.
    void readMeShowsInTheViewerWhereTheDesktopCannotOpenIt() {
        TProgram program;
        const TServicesScope shell([](TServices& services) { services.ShellOpen = DesktopServices().ShellOpen; });
        QFile readme(program.Folder.FilePath(QStringLiteral("readme.txt")));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.write("TALVERO - Forex Automatic Day Trading System\nRead me\n=======\n");
        readme.close();
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir nothing;
        qputenv("PATH", nothing.path().toLocal8Bit()); // no xdg-open to be found
        program.Main->Readme1Click();
        qputenv("PATH", path);
        TDocumentView* view = nullptr;
        QTRY_VERIFY((view = qobject_cast<TDocumentView*>(QApplication::activeWindow())) != nullptr);
        QCOMPARE(view->windowTitle(), QStringLiteral("TALVERO - Forex Automatic Day Trading System - Read me"));
        view->close();
    }

    void desktopTitlesAreTheCaptionsAsWritten() {
        // Qt appends a display name to every title the desktop shows: the program sets none.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("EUR/USD"));
        QCOMPARE(program.Main->windowHandle()->title(), QStringLiteral("TALVERO - Forex Automatic Day Trading System"));
        // A browse window is a window of its own on the desktop, with its pair's name.
        QVERIFY(window->windowHandle() != nullptr);
        QCOMPARE(window->windowHandle()->title(), QStringLiteral("EUR/USD"));
        TAboutBox about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        // A dialog border: no minimize or maximize box where a window manager draws the frame.
        QVERIFY(about.windowFlags() & Qt::CustomizeWindowHint);
        QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void closeRequestsWhileAnotherProgramHasTheFocus() {
        TProgram program;
        for (const char* pair : {"GBP/CHF", "EUR/USD", "USD/JPY"}) {
            program.Open(QString::fromLatin1(pair));
        }
        // Another program takes the focus: the program has no active window left, and the area reports no
        // active child.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        QTRY_VERIFY(QApplication::activeWindow() == nullptr);
        QEvent deactivated(QEvent::ApplicationDeactivate); // what the desktop tells the program (not on offscreen)
        QCoreApplication::sendEvent(qApp, &deactivated);
        QTRY_VERIFY(program.Main->MdiArea()->activeSubWindow() == nullptr);
        QVERIFY(program.Main->MdiArea()->currentSubWindow() != nullptr);
        for (int open = 3; open > 0; --open) {
            QVERIFY(!program.Main->close());
            QTRY_COMPARE(program.WindowNames().size(), open - 1);
            QVERIFY(program.Main->isVisible());
        }
        QVERIFY(program.Main->close());
        QVERIFY(!program.Main->isVisible());
    }

    void doubleClickAnywhereInTheGridShowsTheRecord() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        StoreRecord(program, *window, 40000, "0930", 1.5);
        StoreRecord(program, *window, 40001, "0930", 1.6);
        QTableView* grid = Child<QTableView>(*window, "Grid");
        const int belowRows = grid->rowViewportPosition(1) + 2 * grid->rowHeight(1) + 10;
        const struct {
            const char* Where;
            QWidget* Part;
            QPoint At;
            Qt::MouseButton Button;
            int Shown;
        } cases[] = {
            {"a cell", grid->viewport(), QPoint(grid->columnViewportPosition(2) + 5, 5), Qt::LeftButton, 1},
            {"the space below the last row", grid->viewport(), QPoint(20, belowRows), Qt::LeftButton, 1},
            {"the row indicator", grid->verticalHeader()->viewport(), QPoint(5, 5), Qt::LeftButton, 1},
            {"a column title", grid->horizontalHeader()->viewport(), QPoint(30, 5), Qt::LeftButton, 1},
            {"a cell, right button", grid->viewport(), QPoint(5, 5), Qt::RightButton, 0},
        };
        QVERIFY(belowRows < grid->viewport()->height());
        for (const auto& c : cases) {
            TNoGeneratorWatch watch;
            QTest::mouseDClick(c.Part, c.Button, {}, c.At);
            QTest::qWait(20);
            QVERIFY2(watch.Opened == c.Shown, c.Where);
        }
        // On an empty table a double click does nothing.
        window->Table()->First();
        program.Dm.DeleteCurrentRecord(*window->Table());
        program.Dm.DeleteCurrentRecord(*window->Table());
        QCOMPARE(window->Table()->RecordCount(), 0);
        TNoGeneratorWatch watch;
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(20);
        QCOMPARE(watch.Opened, 0);
    }

    void gridDrawsColumnLinesOnly() {
        TProgram program;
        TfBrowse* window = program.Open(QStringLiteral("GBP/CHF"));
        for (int day = 0; day < 3; ++day) {
            StoreRecord(program, *window, 40000 + day, "1200", 1.5);
        }
        window->Table()->First(); // the second row is not selected
        QTableView* grid = Child<QTableView>(*window, "Grid");
        const QImage shot = grid->viewport()->grab().toImage();
        const int rowTop = grid->rowViewportPosition(1);
        const int rowBottom = grid->rowViewportPosition(2) - 1;
        const int dateRight = grid->columnViewportPosition(1) - 1;
        const QColor lime(0, 255, 0);
        // Inside the date column the cell's colour reaches its lower edge: no line between the rows.
        QCOMPARE(shot.pixelColor(dateRight / 2, rowTop + 2), lime);
        QCOMPARE(shot.pixelColor(dateRight / 2, rowBottom), lime);
        QCOMPARE(shot.pixelColor(dateRight / 2, rowTop), lime);
        // At its right edge a line in another colour separates it from the time column.
        QVERIFY(shot.pixelColor(dateRight, rowTop + 2) != lime);
        QCOMPARE(shot.pixelColor(dateRight, rowTop + 2), shot.pixelColor(dateRight, rowBottom));
    }

    void newWindowGoesAStepBelowTheNewestOpenOne() {
        TProgram program;
        TfBrowse* a = program.Open(QStringLiteral("GBP/CHF"));
        TfBrowse* b = program.Open(QStringLiteral("EUR/USD"));
        QCOMPARE(a->pos(), QPoint(0, 0));
        const QPoint step = b->pos() - a->pos();
        QVERIFY(step.x() > 0 && step.x() == step.y());
        a->close();
        QTRY_COMPARE(program.WindowNames().size(), 1);
        TfBrowse* c = program.Open(QStringLiteral("USD/JPY"));
        QCOMPARE(c->pos(), b->pos() + step); // not on top of b
        // A window the user moved: the next one follows it.
        c->move(40, 10);
        TfBrowse* d = program.Open(QStringLiteral("EUR/GBP"));
        QCOMPARE(d->pos(), QPoint(40, 10) + step);
        // A step that would leave the area starts again at the top left.
        d->move(program.Main->MdiArea()->viewport()->width() - d->width(), 0);
        QCOMPARE(program.Open(QStringLiteral("EUR/CHF"))->pos(), QPoint(0, 0));
    }

    void aboutBoxLinksOpenOnALeftClickOnTheLabel() {
        TProgramFolder folder(TEngine::Present);
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* link = Child<QLabel>(box, "httplink");
        const QPoint inside = link->rect().center();
        const QPoint outside(link->width() / 2, link->height() + 20);
        const struct {
            const char* Gesture;
            Qt::MouseButton Press; // NoButton: no press before the release
            Qt::MouseButton Release;
            QPoint ReleaseAt;
            int Opened;
        } cases[] = {
            {"left click on the label", Qt::LeftButton, Qt::LeftButton, inside, 1},
            {"right click on the label", Qt::RightButton, Qt::RightButton, inside, 0},
            {"middle click on the label", Qt::MiddleButton, Qt::MiddleButton, inside, 0},
            {"left press, release outside", Qt::LeftButton, Qt::LeftButton, outside, 0},
            {"left release without a press", Qt::NoButton, Qt::LeftButton, inside, 0},
        };
        for (const auto& c : cases) {
            folder.ShellOpened.clear();
            if (c.Press != Qt::NoButton) {
                QTest::mousePress(link, c.Press, {}, inside);
            }
            QTest::mouseRelease(link, c.Release, {}, c.ReleaseAt);
            QVERIFY2(folder.ShellOpened.size() == c.Opened, c.Gesture);
        }
        folder.ShellOpened.clear();
        QTest::mouseClick(Child<QLabel>(box, "mailto"), Qt::LeftButton);
        QCOMPARE(folder.ShellOpened.size(), 1);
        QVERIFY(folder.ShellOpened[0].startsWith(QStringLiteral("mailto:")));
    }

    void otherCodesPassThroughUntouched() {
        TProgram program;
        program.Open(QStringLiteral("GBP/CHF"));
        const QString panel1 = program.Panel(1);
        const QString panel2 = program.Panel(2);
        TEventTarget target;
        for (const int code : {0, 3}) {
            QCoreApplication::postEvent(&target, new TPairWindowEvent(code, QStringLiteral("XXX/YYY"), 0));
        }
        // Events of the same number from elsewhere are not read as reports, whatever they hold.
        QCoreApplication::postEvent(&target, new QEvent(WM_PAIRWINDOW));
        QCoreApplication::postEvent(&target, new TForeignEvent);
        QCoreApplication::processEvents();
        QCOMPARE(target.Codes, (QList<int>{0, 3, -1, -1}));
        QCOMPARE(program.Panel(1), panel1);
        QCOMPARE(program.Panel(2), panel2);
    }
};

int main(int argc, char** argv) {
    UseTestLocale();
    TApplication app(argc, argv);
    TestWorkspace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Workspace.moc"

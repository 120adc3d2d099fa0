// Drives the program installed in a read-only folder (TALVERO_INSTALLED_DIR, set by InstalledLayout.sh) as a
// user would: the same start as the program's own, a GBP/CHF record stored through the generator dialog and
// the HTML report written. The files must land in the user's data folder, $XDG_DATA_HOME/TALVERO/sigdesk.

#include "GuiTestSupport.h"
#include "TApplication.h"
#include "TDocumentView.h"
#include "WorkedExample.h"
#include "fmAbout.h"
#include "fmBrowse.h"
#include "fmInput.h"
#include "fmMain.h"
#include "uForexAPI.h"
#include "uPlatform.h"
#include "uProgram.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestInstalledProgram : public QObject {
    Q_OBJECT
private slots:
    void storesAndReportsInTheUserDataFolder() {
        const QString installed = qEnvironmentVariable("TALVERO_INSTALLED_DIR");
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        QVERIFY2(!installed.isEmpty() && !dataHome.isEmpty(), "run by InstalledLayout.sh");
        const QString userFolder = dataHome + QStringLiteral("/TALVERO/sigdesk/");

        // The program's start, from its installed folder, with the desktop's services: only the boxes are
        // answered by the recorder and the shell's open action is recorded.
        TBoxRecorder boxes;
        QStringList opened;
        TServices services = DesktopServices();
        services.ProgramDirectory = installed;
        services.ShowMessage = Services().ShowMessage;
        services.Beep = Services().Beep;
        services.ShellOpen = [&](const QString& target) {
            opened << target;
        };
        const std::unique_ptr<TRunningProgram> program = StartProgram(std::move(services));
        QCOMPARE(platform::DataDirectory(), userFolder);
        QVERIFY(EngineExists());

        TfMain& fMain = *program->Main;
        int aboutBoxesShown = 0;
        CloseAboutBoxesAsTheyShow(fMain, &aboutBoxesShown);
        QVERIFY(QTest::qWaitForWindowExposed(&fMain));
        // The generator can take the focus only once the about box has gone.
        QTRY_COMPARE_WITH_TIMEOUT(aboutBoxesShown, 1, 5000);
        fMain.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fMain));

        TfBrowse* window = TfBrowse::OpenBrowseWindow(fMain, QStringLiteral("GBP/CHF"));
        QVERIFY(window != nullptr);
        WhenGeneratorOpens([](TfInput& dialog) {
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            const TSignalRec example = WorkedExampleRecord();
            TypePrice(dialog, "eHigh", QString::number(example.Highest));
            TypePrice(dialog, "eCurrent", QString::number(example.Current));
            TypePrice(dialog, "eLow", QString::number(example.Lowest));
            TypePrice(dialog, "ePrice24", QString::number(example.Price24));
            TypePrice(dialog, "ePrice48", QString::number(example.Price48));
            TypePrice(dialog, "ePrice64", QString::number(example.Price64));
            auto* start = Child<QPushButton>(dialog, "bStart");
            QVERIFY(start->isEnabled());
            start->click(); // returns after the computing wait
            auto* save = Child<QPushButton>(dialog, "bSave");
            QVERIFY(save->isEnabled());
            save->click();
        });
        Child<QAction>(*window, "ToolNew")->trigger();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(window->Table()->RecordCount(), 1);

        Child<QAction>(*window, "ToolHTML")->trigger();
        QCOMPARE(opened, QStringList{userFolder + QStringLiteral("talvero.htm")});
        // The help, from the read-only folder, in the program's own viewer.
        fMain.HelpClick();
        const auto shownHelp = []() -> TDocumentView* {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* view = qobject_cast<TDocumentView*>(window); view != nullptr && view->isVisible()) {
                    return view;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY(shownHelp() != nullptr);
        TDocumentView* help = shownHelp();
        QFile helpFile(installed + QStringLiteral("/fxhelp.hlp"));
        QVERIFY(helpFile.open(QIODevice::ReadOnly));
        QCOMPARE(help->Text(), QString::fromUtf8(helpFile.readAll()));
        help->close();

        for (const TMessageRequest& box : boxes.Messages) {
            qWarning("message box: %s", qPrintable(box.Text));
        }
        QVERIFY(boxes.Messages.isEmpty());
        for (const char* name : {"GBPCHF.kvt", "talvero.htm", "talvero.bmp"}) {
            QVERIFY2(QFileInfo(userFolder + QString::fromLatin1(name)).size() > 0, name);
        }
    }
};

int main(int argc, char** argv) {
    UseTestLocale();
    TApplication application(argc, argv);
    TestInstalledProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "InstalledProgram.moc"

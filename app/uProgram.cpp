#include "uProgram.h"

#include "TDocumentView.h"
#include "uForexAPI.h"
#include "uMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

TServices DesktopServices() {
    TServices services;
    services.ShellOpen = [](const QString& target) {
        const bool isFile = QFileInfo(target).isAbsolute();
        const bool opened = QDesktopServices::openUrl(isFile ? QUrl::fromLocalFile(target) : QUrl(target));
        // A bare window manager may have nothing that opens files (no xdg-open): the read-me, plain text,
        // then shows in the program's own viewer rather than not at all.
        if (!opened && isFile && target.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
            TDocumentView::ShowDocument(target);
        }
    };
    services.ShowDocument = [](const QString& path) {
        TDocumentView::ShowDocument(path);
    };
    services.ShowMessage = ShowMessageBox;
    services.Beep = [] {
        QApplication::beep();
    };
    services.Report = [](const TCoreReport& report) {
        PresentReport(QApplication::activeWindow(), report);
    };
    return services;
}

std::unique_ptr<TRunningProgram> StartProgram(TServices services) {
    // Next to the program, or the user's data folder when the program's is read-only.
    const QString failure = ChooseDataFolder(services);
    auto program = std::make_unique<TRunningProgram>(std::move(services));
    if (!failure.isEmpty()) {
        ReportFailure(failure);
    }
    program->Main = std::make_unique<TfMain>(program->Dm, program->Images);
    program->Main->show();
    return program;
}

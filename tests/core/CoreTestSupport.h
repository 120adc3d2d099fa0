#pragma once

// A program directory of its own for each test: a temporary folder that ProgramDirectory answers, with or
// without a copy of the engine library, and the reports and shell requests the core produced. The folder's
// services are in use for as long as it lives.

#include "uServices.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TProgramFolder {
public:
    enum class TEngine { Present, Missing, NotALibrary, WithoutExports };

    explicit TProgramFolder(TEngine engine = TEngine::Present);
    TProgramFolder(const TProgramFolder&) = delete;
    TProgramFolder& operator=(const TProgramFolder&) = delete;

    QString Path() const { return FDir.path(); }
    QString FilePath(const QString& name) const { return FDir.filePath(name); }

    QStringList Errors;         // texts of the core's reports (ReportText)
    QStringList ShellOpened;    // targets of the shell's open action
    QStringList DocumentsShown; // documents handed to the program's viewer

private:
    QTemporaryDir FDir;
    TServicesScope FServices;
};

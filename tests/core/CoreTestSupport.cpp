/*
 * Gives each test a temporary folder that the installed services name as the program directory,
 * gathers the core's reports, shell opens and shown documents into the public lists, and places an
 * engine file in it as TEngine asks.
 */
#include "CoreTestSupport.h"

#include "TestPaths.h"
#include "uPlatform.h"

#include <QFile>

TProgramFolder::TProgramFolder(TEngine engine)
    : FServices([this](TServices& services) {
          services.ProgramDirectory = FDir.path();
          services.Report = [this](const TCoreReport& report) {
              Errors << ReportText(report);
          };
          services.ShellOpen = [this](const QString& target) {
              ShellOpened << target;
          };
          services.ShowDocument = [this](const QString& path) {
              DocumentsShown << path;
          };
      }) {
    const QString enginePath = FDir.filePath(QString::fromLatin1(platform::EngineLibraryName));
    switch (engine) {
    case TEngine::Present:
        QFile::copy(QString::fromLatin1(EngineLibraryPath), enginePath);
        break;
    case TEngine::Missing:
        break;
    case TEngine::NotALibrary: {
        QFile file(enginePath);
        file.open(QIODevice::WriteOnly);
        file.write("this is a text file, not a shared library\n");
        break;
    }
    case TEngine::WithoutExports:
#ifdef ENGINE_WITHOUT_EXPORTS_PATH
        // Without ENGINE_WITHOUT_EXPORTS_PATH defined, this case leaves the folder as Missing
        // does.
        QFile::copy(QStringLiteral(ENGINE_WITHOUT_EXPORTS_PATH), enginePath);
#endif
        break;
    }
}

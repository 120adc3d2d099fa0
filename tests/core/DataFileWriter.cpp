// A second writer of a pair's data file in a process of its own, for the tests of writers sharing a file.
//   DataFileWriter store FOLDER FIRSTDAY COUNT   opens EUR/USD once and stores COUNT records, one a day from
//                                                FIRSTDAY back, each through the data module
//   DataFileWriter hold FOLDER                   takes the pair's lock, writes half a replacement of the file,
//                                                says "writing" and waits to be killed

#include "TSignalRec.h"
#include "uDM.h"
#include "uDataFile.h"
#include "uForexAPI.h"
#include "uServices.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const QString command = QString::fromLocal8Bit(argv[1]);
    int errors = 0;
    TServices services;
    services.ProgramDirectory = QString::fromLocal8Bit(argv[2]);
    services.Report = [&](const TCoreReport& report) {
        std::fprintf(stderr, "%s\n", qPrintable(ReportText(report)));
        ++errors;
    };
    const TServicesScope inUse(std::move(services));
    if (command == QLatin1String("store") && argc == 5) {
        Tdm dm;
        TMemTable* table = dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
        const int first = QByteArray(argv[3]).toInt();
        const int count = QByteArray(argv[4]).toInt();
        for (int i = 0; i < count; ++i) {
            TSignalRec rec = MakeEmptySignalRec("EUR/USD");
            rec.Date = first - i;
            WriteShortText(rec.Time, "0800");
            for (const TSignalColumn& column : SignalPriceColumns) {
                rec.*column.Number = 1.0 + i;
            }
            dm.StoreRecord(*table, rec);
        }
        return errors == 0 ? 0 : 1;
    }
    if (command == QLatin1String("hold") && argc == 3) {
        const QString path = CurrencyFilePath(QStringLiteral("EUR/USD"));
        const TPairFileLock lock(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        file.write(QByteArray(4000, 'x'));
        file.flush();
        std::printf("writing\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 1;
    }
    return 2;
}

#include "uPairReport.h"

#include "uForexAPI.h"
#include "uHtmlReport.h"

#include <algorithm>

QString WritePairReport(TMemTable& table, const QString& caption, int chartWidth,
                        const TReportPictureWriter& writePicture) {
    const QString report = DataFilePath(QString::fromLatin1(ReportFileName));
    const QString picture = DataFilePath(QString::fromLatin1(ReportPictureFileName));
    writePicture(picture);
    WriteReportFile(report, ReportLines(table, caption, picture, std::max(chartWidth, MinReportWidth)));
    return report;
}

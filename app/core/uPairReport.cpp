/*
 * Writes the picture before the report, so a failed picture throws before the report file is
 * touched.
 */
#include "uPairReport.h"

#include "uHtmlReport.h"

#include <algorithm>

QString WritePairReport(TMemTable& table, const QString& caption, int chartWidth, const TDataFilePath& dataFilePath,
                        const TReportPictureWriter& writePicture) {
    const QString report = dataFilePath(QString::fromLatin1(ReportFileName));
    const QString picture = dataFilePath(QString::fromLatin1(ReportPictureFileName));
    writePicture(picture);
    // A 500-pixel chart gives report tables 680 wide.
    WriteReportFile(report, ReportLines(table, caption, picture, std::max(chartWidth, MinReportWidth)));
    return report;
}

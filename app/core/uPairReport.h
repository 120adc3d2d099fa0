#pragma once

// A pair's HTML report as the browse window makes it: the chart's picture and the report that shows it, side by
// side in the data folder under fixed names, so that each new report replaces the last.

#include <QString>

#include <functional>

class TMemTable;

inline constexpr char ReportFileName[] = "talvero.htm";
inline constexpr char ReportPictureFileName[] = "talvero.bmp";

// Writes the chart's picture into the file at path, replacing it. Throws TFailure.
using TReportPictureWriter = std::function<void(const QString& path)>;

// The path of a file of the given name in the data folder (the data module's DataFilePath).
using TDataFilePath = std::function<QString(const QString& name)>;

// Writes the picture through writePicture, then the report of table headed by caption, whose tables are as wide
// as the chart but never narrower than MinReportWidth; both go into the data folder as dataFilePath names it.
// Returns the report's path, for showing it. Throws TFailure; a picture that was not written leaves the last
// report as it was.
QString WritePairReport(TMemTable& table, const QString& caption, int chartWidth, const TDataFilePath& dataFilePath,
                        const TReportPictureWriter& writePicture);

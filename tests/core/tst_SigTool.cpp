// sigtool's commands run in process: data files dumped as JSON, exported to and imported from CSV, and the
// errors of the engine run.

#include "CoreTestSupport.h"
#include "TBinaryStreamFormat.h"
#include "TSignalRec.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "uDM.h"
#include "uProduct.h"
#include "uSigTool.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// gtest picks these PrintTo overloads when a comparison fails, so QString, QJsonArray and
// QJsonValue show as readable text instead of raw bytes.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QJsonArray& array, std::ostream* os) {
    *os << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// A QJsonDocument holds only an object or an array, so the value is wrapped in a one-element
// array; the number 5 prints as [5].
void PrintTo(const QJsonValue& value, std::ostream* os) {
    *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

using TEngine = TProgramFolder::TEngine;

// The result of one in-process run: the exit status and everything written to the two streams.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the tool on args with its standard output and error sent to POSIX memory streams, and
// returns what was written.
TRun RunTool(const QStringList& args) {
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0;
    std::size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    TRun run;
    run.Status = RunSigTool(args, out, err);
    // The streams must be closed before the buffers are read, because open_memstream makes outText
    // and outSize current only on a flush or close. After closing, the caller owns the malloc'd
    // buffers, hence the free calls below.
    std::fclose(out);
    std::fclose(err);
    // Assigning with the size keeps any embedded zero byte and needs no terminator.
    run.Out.assign(outText, outSize);
    run.Err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return run;
}

// Builds an EUR/USD record for a day and time. Price column i takes prices[i] when one is given,
// otherwise i + 1. Example: prices {0.3, 1/3, -0.5} give 0.3, 1/3, -0.5, then 4, 5 and so on up to
// the last price column.
TSignalRec Record(double day, const char* time, std::vector<double> prices = {}) {
    TSignalRec rec = MakeEmptySignalRec("EUR/USD");
    rec.Date = day;
    WriteShortText(rec.Time, time);
    for (std::size_t i = 0; i < SignalPriceColumns.size(); ++i) {
        rec.*SignalPriceColumns[i].Number = i < prices.size() ? prices[i] : static_cast<double>(i + 1);
    }
    return rec;
}

// ASSERT macros need a void function; a failure leaves this helper at once and marks the test
// failed.
void WriteText(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A short write fails the test just as a failed open does.
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
}

// The pair's data file after StoreRecord of every record, in order, in a program folder without the engine.
QByteArray StoredBytes(const std::vector<TSignalRec>& records) {
    // The folder is set up without the engine and stays in scope while the records are stored; its
    // Errors are checked afterwards.
    TProgramFolder folder(TEngine::Missing);
    Tdm dm;
    TMemTable* table = dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
    for (const TSignalRec& rec : records) {
        // EXPECT rather than ASSERT, so every record is still stored and the bytes can be
        // compared.
        EXPECT_TRUE(dm.StoreRecord(*table, rec));
    }
    EXPECT_TRUE(folder.Errors.isEmpty());
    // The bytes are read from the table's file only after all records are stored.
    return ReadBytes(table->PersistentFile);
}

// Parses the tool's output as one JSON object. On a parse error the test fails with the message
// and the whole text, and an empty object comes back, so the checks that follow fail instead of
// crashing.
QJsonObject ParseJson(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << text;
    return document.object();
}

// Fixed sample files kept under the table/cases folder of the test data directory.
QString CasePath(const char* name) {
    return QString::fromUtf8(TestDataDir) + QStringLiteral("/table/cases/") + QString::fromLatin1(name);
}

// The 14 column names in the order the tool writes and requires: date, time, then the twelve
// prices.
const std::string CsvHeader =
    "date,time,current,highest,lowest,price24,price48,price72,buy_sig,buy_stop,buy_limit,sell_sig,sell_stop,sell_limit";

// Day numbers count from 1899-12-30, so 37472 gives 2002-08-04 and 37473 gives 2002-08-05.
std::string IsoDate(int day) {
    return QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate).toStdString();
}

// ---------------------------------------------------------------------------------------------------------------
// dump

TEST(SigToolDump, AProgramFileShowsItsVersionColumnsAndRows) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EURUSD.kvt"));
    // Two records: one with three prices whose decimal text is not exact, and one on day 0.
    WriteText(path,
              StoredBytes({Record(37472, "0930", {0.1 + 0.2, 1.0 / 3.0, -0.5}), Record(0, "1000")}).toStdString());

    const TRun run = RunTool({QStringLiteral("dump"), path});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    const QJsonObject dump = ParseJson(run.Out);
    // Version 251 is what a file written by StoreRecord reports here; the error field is null when
    // reading went through.
    EXPECT_EQ(dump[u"version"], QJsonValue(251));
    EXPECT_TRUE(dump[u"error"].isNull());

    const QJsonArray columns = dump[u"columns"].toArray();
    // Each column is checked against the program's own column names, in order, and must have
    // exactly 10 keys.
    const QStringList names = SignalColumnNames();
    ASSERT_EQ(columns.size(), 14);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QJsonObject column = columns[i].toObject();
        const bool date = i == 0;
        const bool time = i == 1;
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(column[u"name"], names[i]);
        // Only column 0 is a date and only column 1 a string of size 4; the twelve prices are
        // floats.
        EXPECT_EQ(column[u"type"], date   ? QStringLiteral("Date")
                                   : time ? QStringLiteral("String")
                                          : QStringLiteral("Float"));
        EXPECT_EQ(column[u"size"], QJsonValue(time ? 4 : 0));
        EXPECT_EQ(column[u"label"], names[i]);
        EXPECT_EQ(column[u"mask"], time ? QStringLiteral("!90:00;0; ") : QString());
        EXPECT_EQ(column[u"width"], QJsonValue(time ? 4 : 10));
        EXPECT_EQ(column[u"required"], QJsonValue(true));
        EXPECT_EQ(column[u"readonly"], QJsonValue(false));
        EXPECT_EQ(column[u"kind"], QStringLiteral("Data"));
        EXPECT_EQ(column[u"default"], QString());
        EXPECT_EQ(column.size(), 10);
    }

    // Numbers read back to the same doubles; day 0 reads as no date.
    QJsonArray first{37472, QStringLiteral("0930"), 0.1 + 0.2, 1.0 / 3.0, -0.5};
    QJsonArray second{QJsonValue(), QStringLiteral("1000")};
    // Price columns 3 onward of the first record keep the defaults 4 to 12; the second record has
    // 1 to 12 throughout.
    for (int i = 3; i < 12; ++i) {
        first.append(i + 1);
    }
    for (int i = 0; i < 12; ++i) {
        second.append(i + 1);
    }
    EXPECT_EQ(dump[u"rows"].toArray(), (QJsonArray{first, second}));
    // The raw text must hold the 17-digit shortest form; a JSON parser reading back the same
    // double would not prove that.
    EXPECT_NE(run.Out.find("0.30000000000000004"), std::string::npos) << "the shortest text of the double";
}

TEST(SigToolDump, AFileThatFailsShowsWhatWasReadAndTheMessage) {
    // One sample file per case, with what the dump must still show before it stops.
    struct TCase {
        const char* File;
        QJsonValue Version;
        int Columns; // -1: not checked
        QJsonArray Rows;
        const char* Error;
    };
    // The cases are a row cut short after one full row, an unknown field type, a bad signature
    // where nothing is read, and an old file without a version that reads to its end.
    const TCase cases[] = {
        {"fail-truncated-second-row.kvt", 251, 2, QJsonArray{QJsonArray{37472, QStringLiteral("0930")}},
         "Stream read error"},
        {"fail-type-guid.kvt", 251, 2, QJsonArray{}, "Unknown field type (Guid)"},
        {"fail-wrong-signature.kvt", QJsonValue(), -1, QJsonArray{}, "Invalid stream format"},
        {"v100-no-version.kvt", 100, 2,
         QJsonArray{QJsonArray{37472, QStringLiteral("0930")}, QJsonArray{37471, QStringLiteral("1015")}}, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const TRun run = RunTool({QStringLiteral("dump"), CasePath(c.File)});
        // Status is 1 when the dump ends with an error and 0 otherwise. In both cases the JSON
        // goes to standard output and standard error stays empty.
        EXPECT_EQ(run.Status, c.Error ? 1 : 0);
        EXPECT_EQ(run.Err, "");
        const QJsonObject dump = ParseJson(run.Out);
        EXPECT_EQ(dump[u"version"], c.Version);
        if (c.Columns >= 0) {
            EXPECT_EQ(dump[u"columns"].toArray().size(), c.Columns);
        }
        EXPECT_EQ(dump[u"rows"].toArray(), c.Rows);
        EXPECT_EQ(dump[u"error"], c.Error ? QJsonValue(QString::fromLatin1(c.Error)) : QJsonValue());
    }

    // A path that does not exist gives no version and an error that starts with the quoted path;
    // only that start is compared.
    const QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.kvt"));
    const TRun run = RunTool({QStringLiteral("dump"), missing});
    EXPECT_EQ(run.Status, 1);
    const QJsonObject dump = ParseJson(run.Out);
    EXPECT_TRUE(dump[u"version"].isNull());
    EXPECT_TRUE(dump[u"error"].toString().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)))
        << run.Out;
}

TEST(SigToolDump, HostileTextsAreEscapedAndEveryKindOfValueShows) {
    // The label and the time hold quotes, backslashes, a newline, a tab, a non-ASCII letter and
    // control characters, and all of them must leave the dump as escapes.
    const QString label = QStringLiteral("Time \"hh\\nn\"\n\t\u00e9\x01");
    const QString time = QStringLiteral("\"\\\x01\n\x1f\x7f");
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kinds.kvt"));
    {
        // A table with one column of each of five field types, written to a file in the default
        // format. The second row leaves three values empty through std::monostate.
        TMemTable table;
        table.AddField({.Name = QStringLiteral("DATE"), .Type = TFieldType::Date});
        table.AddField({.Name = QStringLiteral("TIME"), .Type = TFieldType::String, .Size = 8, .DisplayLabel = label});
        table.AddField({.Name = QStringLiteral("FLAG"), .Type = TFieldType::Boolean});
        table.AddField({.Name = QStringLiteral("COUNT"), .Type = TFieldType::Integer});
        table.AddField({.Name = QStringLiteral("PRICE"), .Type = TFieldType::Float});
        table.Open();
        const std::vector<std::vector<TFieldValue>> rows = {
            {37472.0, time, true, qint64{-7}, 1.1},
            {std::monostate{}, QStringLiteral("0930"), false, std::monostate{}, std::monostate{}},
        };
        for (const auto& row : rows) {
            table.Append();
            for (int i = 0; i < 5; ++i) {
                table.SetValue(i, row[static_cast<std::size_t>(i)]);
            }
            table.Post();
        }
        table.DefaultFormat().WriteTableFile(table, path);
    }

    const TRun run = RunTool({QStringLiteral("dump"), path});
    EXPECT_EQ(run.Status, 0);
    // Every byte but the last must be at least 0x20, so no raw control character or newline
    // appears inside the JSON. The cast to unsigned char lets the UTF-8 bytes of é, which are 0x80
    // or above, pass.
    for (std::size_t i = 0; i + 1 < run.Out.size(); ++i) {
        ASSERT_GE(static_cast<unsigned char>(run.Out[i]), 0x20) << "raw control character at " << i;
    }
    EXPECT_NE(run.Out.find(R"(\"\\\u0001\n\u001f)"), std::string::npos) << run.Out;
    const QJsonObject dump = ParseJson(run.Out);
    EXPECT_EQ(dump[u"columns"].toArray()[1].toObject()[u"label"], label);
    // Empty values read back as null; the Boolean and Integer columns read back as JSON true,
    // false and numbers.
    EXPECT_EQ(dump[u"rows"].toArray(),
              (QJsonArray{QJsonArray{37472, time, true, -7, 1.1},
                          QJsonArray{QJsonValue(), QStringLiteral("0930"), false, QJsonValue(), QJsonValue()}}));
}

// ---------------------------------------------------------------------------------------------------------------
// export

TEST(SigToolExport, RowsNewestFirstWithIsoDatesShortestNumbersAndQuotedTexts) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EURUSD.kvt"));
    // Four records over two days; the times "9,30" and "9\"3" need CSV quoting.
    WriteText(path, StoredBytes({
                                    Record(37472, "0930", {0.1 + 0.2, 1.0, 1e-7, 123456.789, -0.5, 2.5}),
                                    Record(37473, "9,30"),
                                    Record(37472, "1015"),
                                    Record(37472, "9\"3"),
                                })
                        .toStdString());

    const TRun run = RunTool({QStringLiteral("export"), path});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    // The later day 37473 comes first, as 2002-08-05. A time with a comma is put in quotes and an
    // inner quote is doubled, while 0930 stays bare with its leading zero. 1e-7 is written as
    // 1e-07, and unset prices keep the defaults 7 to 12.
    EXPECT_EQ(run.Out, CsvHeader + "\n"
                                   "2002-08-05,\"9,30\",1,2,3,4,5,6,7,8,9,10,11,12\n"
                                   "2002-08-04,\"9\"\"3\",1,2,3,4,5,6,7,8,9,10,11,12\n"
                                   "2002-08-04,1015,1,2,3,4,5,6,7,8,9,10,11,12\n"
                                   "2002-08-04,0930,0.30000000000000004,1,1e-07,123456.789,-0.5,2.5,7,8,9,10,11,12\n");
}

TEST(SigToolExport, AFileThatCannotBeExportedGivesOneLineAndNoRows) {
    const QTemporaryDir dir;
    const QString farDate = dir.filePath(QStringLiteral("far.kvt"));
    {
        // A table with the signal columns, one good record and one whose day, 1e9, lies past the
        // year 9999.
        TMemTable table;
        DefineSignalColumns(table);
        table.Open();
        PlaceRecord(table, Record(37472, "0930"), 37472);
        PlaceRecord(table, Record(1e9, "0930"), 37472);
        table.DefaultFormat().WriteTableFile(table, farDate);
    }
    const QString missing = dir.filePath(QStringLiteral("missing.kvt"));
    // Each case must give status 1, no output at all and one line on standard error: a missing
    // path, a directory, a file cut short, and a row whose date has no calendar form.
    const std::pair<QString, std::string> cases[] = {
        {missing, "sigtool: no such data file: " + missing.toStdString() + "\n"},
        {dir.path(), "sigtool: no such data file: " + dir.path().toStdString() + "\n"},
        {CasePath("fail-truncated-second-row.kvt"), "sigtool: Stream read error\n"},
        {farDate, "sigtool: " + farDate.toStdString() + " row 1: DATE 1e+09 is not a date of the years 1 to 9999\n"},
    };
    for (const auto& [path, message] : cases) {
        const TRun run = RunTool({QStringLiteral("export"), path});
        EXPECT_EQ(run.Status, 1) << path.toStdString();
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, message);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// import

TEST(SigToolImport, StoresByTheProgramsRulesIntoTheBytesStoreRecordWrites) {
    // More rows than a table keeps, a replaced day and time, and one row past the prune cutoff.
    const int today = LocalDayNumber();
    std::vector<TSignalRec> records;
    std::vector<std::string> lines;
    // Adds a record and its CSV line. Prices step by 1/8 from first, e.g. 1.5, 1.625, ..., 2.875,
    // which are exact in binary. They are written with 17 significant digits, so each line parses
    // back to the same double.
    auto add = [&](int day, const char* time, double first) {
        std::vector<double> prices;
        for (int i = 0; i < 12; ++i) {
            prices.push_back(first + i / 8.0);
        }
        records.push_back(Record(day, time, prices));
        std::string line = IsoDate(day) + ',' + time;
        for (const double price : prices) {
            line += ',' + QString::number(price, 'g', 17).toStdString();
        }
        lines.push_back(line);
    };
    // The oldest row comes first, 7000 days back.
    add(today - 7000, "1200", 1.5);
    for (int age = 0; age < 128; ++age) {
        // Odd ages get 0930 and even ages 1415, so the add for today - 4 below repeats the day and
        // time of age 4.
        add(today - age, age % 2 ? "0930" : "1415", 1.0 + age);
    }
    add(today - 4, "1415", 99.25); // replaces the prices of an earlier line
    // The time "930" differs from today's "1415", so this is a separate key rather than the same
    // one.
    add(today, "930", 0.125);

    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("EURUSD.kvt"));
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    const std::size_t split = 60; // the second import adds to the file the first one created
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, split}, {split, lines.size()}}) {
        // CRLF line ends and an empty line after the header must be accepted.
        std::string text = CsvHeader + "\r\n\r\n";
        for (std::size_t i = from; i < to; ++i) {
            text += lines[i] + "\r\n";
        }
        WriteText(csv, text);
        // The arguments are the data file first, then the CSV.
        const TRun run = RunTool({QStringLiteral("import"), file, csv});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "");
    }
    const QByteArray imported = ReadBytes(file);
    EXPECT_EQ(imported.size(), 607 + 128 * 167 - 1) << "128 rows, one with the three-character time 930";
    // The records vector holds all 131 added records, the pruned and the replaced ones too. The
    // equality holds only if import applies the same pruning, replacement and order as StoreRecord
    // does.
    EXPECT_EQ(imported, StoredBytes(records));
}

TEST(SigToolImport, ABadLineIsNamedAndTheFileStaysAsItWas) {
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("EURUSD.kvt"));
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    // The data file starts with two records; its bytes are kept to show that no failed import
    // changes it.
    WriteText(file, StoredBytes({Record(40000, "0930"), Record(40001, "1000")}).toStdString());
    const QByteArray before = ReadBytes(file);
    // A valid line sits before each bad line, so the whole import must be refused, not just the
    // bad line.
    const std::string good = "2010-01-01,1200,1,2,3,4,5,6,7,8,9,10,11,12\n";
    const std::string prices = ",1,2,3,4,5,6,7,8,9,10,11,12\n";
    const std::string at = "sigtool: " + csv.toStdString() + " line ";

    // An unclosed quote runs to the line end as one value, and "1,5" adds a value; both count as a
    // wrong number of values. inf and an empty value are not numbers.
    const std::pair<std::string, std::string> cases[] = {
        {"", at + "1: the header must be " + CsvHeader},
        {"date,time,current\n" + good, at + "1: the header must be " + CsvHeader},
        // The bad line is line 4: a good line and an empty one come before it.
        {"2024-13-01,1200" + prices, at + "4: date \"2024-13-01\" is not YYYY-MM-DD"},
        {"2024/01/05,1200" + prices, at + "4: date \"2024/01/05\" is not YYYY-MM-DD"},
        {"2024-01-05x,1200" + prices, at + "4: date \"2024-01-05x\" is not YYYY-MM-DD"},
        {"2024-01-05,1200,1,2,3\n", at + "4: expected 14 comma-separated values"},
        {"2024-01-05,\"1200" + prices, at + "4: expected 14 comma-separated values"},
        {"2024-01-05,1200,1,5" + prices, at + "4: expected 14 comma-separated values"},
        {"2024-01-05, " + prices, at + "4: time \" \" must have 1 to 8 characters"},
        {"2024-01-05,123456789" + prices, at + "4: time \"123456789\" must have 1 to 8 characters"},
        {"2024-01-05,1200,1,abc,3,4,5,6,7,8,9,10,11,12\n", at + "4: highest \"abc\" is not a number"},
        {"2024-01-05,1200,inf,2,3,4,5,6,7,8,9,10,11,12\n", at + "4: current \"inf\" is not a number"},
        {"2024-01-05,1200,1,2,3,4,5,6,7,8,9,10,11,\n", at + "4: sell_limit \"\" is not a number"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        // Header cases are told apart by the line number in the expected message and are written
        // as they stand; the others follow a header, the good line and an empty line.
        const bool headerCase = message.find(" line 1: ") != std::string::npos;
        WriteText(csv, headerCase ? line : CsvHeader + "\n" + good + "\n" + line);
        const TRun run = RunTool({QStringLiteral("import"), file, csv});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, message + "\n");
        // After every case the file must be byte for byte what it was before.
        EXPECT_EQ(ReadBytes(file), before);
    }
}

TEST(SigToolImport, ExportThenImportRebuildsTheFileByteForByte) {
    const QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.kvt"));
    const QString rebuilt = dir.filePath(QStringLiteral("rebuilt.kvt"));
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    // Values that test the text form: 0.1 + 0.2, -0.0 whose sign must survive, 1e-300, and 5e-324,
    // the smallest subnormal double.
    WriteText(original,
              StoredBytes({
                              Record(40000, "930", {0.1 + 0.2, 1.0 / 3.0, -0.0, 1e-300, 123456789.123456, 5e-324}),
                              Record(40000, "0930", {1e300, -2.5e-8, 0.1, 2.0 / 3.0}),
                              Record(39999, "9,30"),
                              Record(39999, "1\"5"),
                          })
                  .toStdString());

    const TRun exported = RunTool({QStringLiteral("export"), original});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    WriteText(csv, exported.Out);
    // rebuilt does not exist yet, so the import builds it from the exported CSV alone.
    const TRun imported = RunTool({QStringLiteral("import"), rebuilt, csv});
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(ReadBytes(rebuilt), ReadBytes(original));
}

// ---------------------------------------------------------------------------------------------------------------
// compute

TEST(SigToolCompute, ErrorsAreOneLineOnStandardError) {
    struct TCase {
        TEngine Engine;
        QStringList Prices; // CURRENT HIGHEST LOWEST PRICE24 PRICE48 PRICE72
        const char* Pair;
        std::string Message; // without "sigtool: " and the line end; the folder's path replaces %1
    };
    // Six valid prices; with copies them and replaces the one at the index.
    const QStringList good{"2.3", "2.312", "2.297", "2.295", "2.305", "2.29"};
    auto with = [&](int index, const char* text) {
        QStringList prices = good;
        prices[index] = QString::fromUtf8(text);
        return prices;
    };
    // Cases: an unknown pair, a missing engine library, and prices that are not numbers, including
    // a decimal comma and nan. The last case has the engine missing yet reports the empty price,
    // so the prices are checked before the engine is looked for.
    const TCase cases[] = {
        {TEngine::Present, good, "XXX/YYY", "unknown currency pair: \"XXX/YYY\""},
        {TEngine::Missing, good, "GBP/CHF", "engine library not found: %1/libsigeng.so"},
        {TEngine::Present, with(1, "abc"), "GBP/CHF", "HIGHEST is not a number: \"abc\""},
        {TEngine::Present, with(0, "2,3"), "GBP/CHF", "CURRENT is not a number: \"2,3\""},
        {TEngine::Present, with(5, "nan"), "GBP/CHF", "PRICE72 is not a number: \"nan\""},
        {TEngine::Missing, with(3, ""), "GBP/CHF", "PRICE24 is not a number: \"\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        // The folder stays in scope for the whole run, with or without the engine as the case
        // says.
        TProgramFolder folder(c.Engine);
        const TRun run = RunTool(QStringList{QStringLiteral("compute"), QString::fromLatin1(c.Pair)} + c.Prices);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        // The message is compared whole, after %1 is replaced by the folder's path.
        EXPECT_EQ(QString::fromStdString(run.Err),
                  QStringLiteral("sigtool: ") +
                      QString::fromStdString(c.Message).replace(QStringLiteral("%1"), folder.Path()) + u'\n');
    }

    TProgramFolder folder(TEngine::Present);
    const TRun run = RunTool(QStringList{QStringLiteral("compute"), QStringLiteral("GBP/CHF")} + good);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // With the engine present and good prices, the run succeeds and writes six lines.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 6) << run.Out;
}

// ---------------------------------------------------------------------------------------------------------------
// track

QString TrackPath(const char* name) {
    // The track samples: a small data file and its hourly candles.
    return QString::fromUtf8(TestDataDir) + QStringLiteral("/track/") + QString::fromLatin1(name);
}

TEST(SigToolTrack, JudgesTheSmallHistoryAgainstItsCandles) {
    // The engine is present in the folder for this run.
    TProgramFolder folder(TEngine::Present);
    const TRun run = RunTool({QStringLiteral("track"), TrackPath("EURUSD.kvt"), QStringLiteral("--candles"),
                              TrackPath("EURUSD-H1.csv"), QStringLiteral("--json")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const QJsonObject report = ParseJson(run.Out);
    EXPECT_EQ(report[u"pair"], QStringLiteral("EUR/USD"));
    // The pair comes from the file name EURUSD, and its pip is 0.0001.
    EXPECT_EQ(report[u"pip"], QJsonValue(0.0001));

    // One line per order: date, time, side, result, pips, filled, closed.
    const QJsonValue none;
    // Orders on the first and last dates are not judged and the sell of 2026-12-02 expired; the
    // others were filled and then won or lost.
    const QJsonArray expected[] = {
        {"2026-11-30", "0800", "buy", "not judged", none, none, none},
        {"2026-11-30", "0800", "sell", "not judged", none, none, none},
        {"2026-12-01", "1000", "buy", "won", 40, "2026-12-01T11:00:00", "2026-12-01T13:00:00"},
        {"2026-12-01", "1000", "sell", "lost", -20, "2026-12-01T12:00:00", "2026-12-01T14:00:00"},
        {"2026-12-02", "0930", "buy", "lost", -20, "2026-12-02T10:00:00", "2026-12-02T11:00:00"},
        {"2026-12-02", "0930", "sell", "expired", none, none, none},
        {"2026-12-03", "1400", "buy", "not judged", none, none, none},
        {"2026-12-03", "1400", "sell", "not judged", none, none, none},
    };
    const QJsonArray orders = report[u"orders"].toArray();
    ASSERT_EQ(orders.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const QJsonObject order = orders[i].toObject();
        EXPECT_EQ((QJsonArray{order[u"date"], order[u"time"], order[u"side"], order[u"result"], order[u"pips"],
                              order[u"filled"], order[u"closed"]}),
                  expected[i]);
        EXPECT_EQ(order[u"ambiguous"], QJsonValue(false));
        // Each order has 11 keys, the same as the CSV columns: date, time, side, entry, stop,
        // limit, result, pips, filled, closed, ambiguous.
        EXPECT_EQ(order.size(), 11);
    }
    // The sell that lost: stop 1.089 minus entry 1.087 is 0.002, which is 20 pips at 0.0001, so
    // its pips are -20.
    EXPECT_EQ(orders[3].toObject()[u"entry"], QJsonValue(1.087));
    EXPECT_EQ(orders[3].toObject()[u"stop"], QJsonValue(1.089));
    EXPECT_EQ(orders[3].toObject()[u"limit"], QJsonValue(1.083));

    const QJsonObject summary = report[u"summary"].toObject();
    // Worked: 3 orders filled and 1 won, so win_rate is 1/3. The pips +40, -20 and -20 sum to
    // total_pips 0, and expectancy is 0 / 3 = 0. profit_factor is 40 / 40 = 1, and the two losses
    // come in a row, so the longest losing run is 2. Judged 4 is won, lost and expired together.
    const QJsonObject expectedSummary{
        {"judged", 4},     {"filled", 3},           {"won", 1},          {"lost", 2},
        {"open", 0},       {"expired", 1},          {"unfilled", 0},     {"not_judged", 4},
        {"ambiguous", 0},  {"win_rate", 1.0 / 3.0}, {"average_win", 40}, {"average_loss", -20},
        {"expectancy", 0}, {"profit_factor", 1},    {"total_pips", 0},   {"longest_losing_run", 2},
    };
    EXPECT_EQ(summary, expectedSummary);
}

TEST(SigToolTrack, TableAndCsvOfTheSameOrders) {
    TProgramFolder folder(TEngine::Present);
    const QStringList args{QStringLiteral("track"), TrackPath("EURUSD.kvt"), QStringLiteral("--candles"),
                           TrackPath("EURUSD-H1.csv")};
    // The CSV has the 11 columns, with empty fields for pips and times an order does not have.
    const TRun csv = RunTool(args + QStringList{QStringLiteral("--csv")});
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    EXPECT_EQ(csv.Out, "date,time,side,entry,stop,limit,result,pips,filled,closed,ambiguous\n"
                       "2026-11-30,0800,buy,1.084,1.082,1.088,not judged,,,,false\n"
                       "2026-11-30,0800,sell,1.087,1.089,1.083,not judged,,,,false\n"
                       "2026-12-01,1000,buy,1.084,1.082,1.088,won,40,2026-12-01T11:00:00,2026-12-01T13:00:00,false\n"
                       "2026-12-01,1000,sell,1.087,1.089,1.083,lost,-20,2026-12-01T12:00:00,2026-12-01T14:00:00,false\n"
                       "2026-12-02,0930,buy,1.085,1.083,1.089,lost,-20,2026-12-02T10:00:00,2026-12-02T11:00:00,false\n"
                       "2026-12-02,0930,sell,1.09,1.092,1.086,expired,,,,false\n"
                       "2026-12-03,1400,buy,1.07,1.068,1.074,not judged,,,,false\n"
                       "2026-12-03,1400,sell,0,0,0,not judged,,,,false\n");

    // Without --json or --csv, a table and a summary go to the output; only some lines are
    // checked, as substrings.
    const TRun table = RunTool(args);
    ASSERT_EQ(table.Status, 0) << table.Err;
    // The table shows prices with four decimals, pips with a sign and one decimal, times without
    // seconds, and a dash for anything missing. The win rate counts filled orders only: 1 of 3.
    for (const char* line : {
             "2026-12-01  1000  buy   1.0840  1.0820  1.0880  won         +40.0  2026-12-01 11:00  2026-12-01 13:00\n",
             "2026-12-02  0930  sell  1.0900  1.0920  1.0860  expired         -  -                 -\n",
             "Win rate:           33.3 % (1 of 3)\n",
             "Profit factor:      1.00\n",
             "Longest losing run: 2\n",
         }) {
        EXPECT_NE(table.Out.find(line), std::string::npos) << line << " in\n" << table.Out;
    }
}

TEST(SigToolTrack, HtmlPageWithItsPictureEscapesEveryText) {
    TProgramFolder folder(TEngine::Present);
    const QTemporaryDir dir;
    // A file name that is no pair: the trader is told which pip is taken.
    const QString data = dir.filePath(QStringLiteral("a<b>&\"c.kvt"));
    ASSERT_TRUE(QFile::copy(TrackPath("EURUSD.kvt"), data));
    // The page name holds a space and a #, which the img link must percent-encode.
    const QString page = dir.filePath(QStringLiteral("page #1.htm"));
    const TRun run = RunTool({QStringLiteral("track"), data, QStringLiteral("--candles"), TrackPath("EURUSD-H1.csv"),
                              QStringLiteral("--html"), page});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The warning goes to standard error, but the run still succeeds.
    EXPECT_EQ(run.Err, "sigtool: \"a<b>&\"c\" is none of the program's pairs; a pip is taken as 0.0001 (give --pair "
                       "to choose the pair)\n");
    EXPECT_NE(run.Out.find("Longest losing run: 2"), std::string::npos) << "the table still goes to the output";

    const QString html = QString::fromUtf8(ReadBytes(page));
    // The file name appears with <, >, & and " as entities, and the raw <b> appears nowhere.
    EXPECT_TRUE(html.contains(QStringLiteral("a&lt;b&gt;&amp;&quot;c.kvt"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"page%20%231.svg\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>lost</td>")));
    // The picture is written next to the page, with the same name and .svg.
    const QByteArray svg = ReadBytes(dir.filePath(QStringLiteral("page #1.svg")));
    EXPECT_TRUE(svg.startsWith("<?xml")) << svg.toStdString();
    // The running total: 0, +40 after the first win, +20 and 0 after the two losses.
    EXPECT_EQ(svg.count("<polyline"), 1);
    EXPECT_TRUE(svg.contains(">+40.0</text>")) << svg.toStdString();
}

TEST(SigToolTrack, BadInputWritesNothingAndSaysWhy) {
    TProgramFolder folder(TEngine::Present);
    const QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("out.htm"));
    const QString candles = dir.filePath(QStringLiteral("candles.csv"));
    const QString data = TrackPath("EURUSD.kvt");
    const QString good = TrackPath("EURUSD-H1.csv");
    const QString missing = dir.filePath(QStringLiteral("EURUSD.kvt"));
    const std::string badCandles = "Date,Time,Open,High,Low,Close,Volume\n2026.12.01,10:00,1.1,1.1,1.1,1.1,0\n"
                                   "2026.12.01,11:00,1.1,1.09,1.1,1.1,0\n";
    struct TCase {
        QStringList Args;
        std::string Candles; // written to candles.csv first
        int Status;
        std::string Message; // how stderr starts
    };
    const QString c = QStringLiteral("--candles");
    // Status 2 marks wrong arguments and 1 marks data that cannot be used; only the start of
    // standard error is compared.
    const TCase cases[] = {
        {{data}, "", 2, "sigtool: track needs --candles\nusage: sigtool track FILE --candles CSV"},
        {{data, c, good, QStringLiteral("--json"), QStringLiteral("--csv")},
         "",
         2,
         "sigtool: --json and --csv exclude each other"},
        {{data, data, c, good}, "", 2, "sigtool: track takes one data file"},
        {{data, c, good, QStringLiteral("--shift"), QStringLiteral("2,5")},
         "",
         2,
         "sigtool: --shift \"2,5\" is not a number of hours from -48 to 48"},
        {{data, c, good, QStringLiteral("--expire"), QStringLiteral("0")},
         "",
         2,
         "sigtool: --expire \"0\" is not a number of hours above 0"},
        {{data, c, good, QStringLiteral("--expire"), QStringLiteral("nan")}, "", 2, "sigtool: --expire \"nan\""},
        {{data, c, good, QStringLiteral("--candles"), good}, "", 2, "sigtool: --candles is given more than once"},
        {{data, c, good, QStringLiteral("--color")}, "", 2, "sigtool: Unknown option 'color'."},
        {{missing, c, good}, "", 1, "sigtool: no such data file: " + missing.toStdString()},
        {{data, c, candles},
         badCandles,
         1,
         "sigtool: " + candles.toStdString() + " line 3: high \"1.09\" is below low \"1.1\"\n"},
        {{data, c, candles}, "\r\n", 1, "sigtool: " + candles.toStdString() + ": no candles: the file is empty\n"},
        {{data, c, dir.filePath(QStringLiteral("none.csv"))}, "", 1, "sigtool: cannot read "},
    };
    // candles.csv is rewritten before each case; the "\r\n" case leaves it with no candle at all.
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Message);
        WriteText(candles, tc.Candles);
        const TRun run =
            RunTool(QStringList{QStringLiteral("track")} + tc.Args + QStringList{QStringLiteral("--html"), page});
        EXPECT_EQ(run.Status, tc.Status);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.substr(0, tc.Message.size()), tc.Message) << run.Err;
        // Nothing is written on failure: neither the page nor its picture.
        EXPECT_FALSE(QFile::exists(page));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.svg"))));
    }
}

TEST(SigToolTrack, PairFromTheOptionAndFromTheFileName) {
    TProgramFolder folder(TEngine::Present);
    const QTemporaryDir dir;
    // A copy named after USD/JPY: without --pair, the pair comes from the file name.
    const QString yen = dir.filePath(QStringLiteral("usdjpy.kvt"));
    ASSERT_TRUE(QFile::copy(TrackPath("EURUSD.kvt"), yen));
    const QStringList candles{QStringLiteral("--candles"), TrackPath("EURUSD-H1.csv"), QStringLiteral("--json")};
    // --pair wins over the file name, and it accepts lower case and a pair without a slash. The
    // same 40-pip win reads as 0.4 with the yen pip: a move of 0.004 divided by 0.01.
    const std::pair<QStringList, QJsonObject> cases[] = {
        {QStringList{yen}, {{"pair", "USD/JPY"}, {"pip", 0.01}, {"average_win", 0.4}}},
        {QStringList{yen, QStringLiteral("--pair"), QStringLiteral("eur/usd")},
         {{"pair", "EUR/USD"}, {"pip", 0.0001}, {"average_win", 40}}},
        {QStringList{TrackPath("EURUSD.kvt"), QStringLiteral("--pair=GBPJPY")},
         {{"pair", "GBP/JPY"}, {"pip", 0.01}, {"average_win", 0.4}}},
    };
    for (const auto& [args, expected] : cases) {
        const TRun run = RunTool(QStringList{QStringLiteral("track")} + args + candles);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        const QJsonObject report = ParseJson(run.Out);
        EXPECT_EQ(report[u"pair"], expected[u"pair"]);
        EXPECT_EQ(report[u"pip"], expected[u"pip"]);
        EXPECT_EQ(report[u"summary"].toObject()[u"average_win"], expected[u"average_win"]);
    }
}

// --help and --version exit with 0 and write their text to standard output.
TEST(SigToolOptions, HelpAndVersion) {
    const TRun help = RunTool({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("  sigtool track FILE --candles CSV"), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find("\".\" as the decimal point"), std::string::npos) << help.Out;
    const TRun version = RunTool({QStringLiteral("--version")});
    EXPECT_EQ(version.Status, 0);
    // The version line is built from ProductVersion.
    EXPECT_EQ(version.Out, "sigtool " + std::string(ProductVersion) + "\n");
    const TRun trackHelp = RunTool({QStringLiteral("track"), QStringLiteral("--help")});
    EXPECT_EQ(trackHelp.Status, 0);
    EXPECT_NE(trackHelp.Out.find("--expire HOURS"), std::string::npos);
    // An unknown option, a lone dash and an unknown command each give status 2, nothing on
    // standard output and the usage on standard error.
    for (const char* wrong : {"--frobnicate", "-", "frobnicate"}) {
        const TRun run = RunTool({QString::fromLatin1(wrong)});
        EXPECT_EQ(run.Status, 2) << wrong;
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find("\nusage:\n"), std::string::npos) << run.Err;
    }
}

} // namespace

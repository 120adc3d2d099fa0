/*
 * Runs the sigtool command line. RunSigTool takes the arguments after the program name and sends
 * anything starting with '-' to RunToolOption for --help and --version. Otherwise it finds the
 * command by exact name in Commands, checks the argument count and calls that command's Run with
 * the remaining arguments. compute feeds typed prices to the signal engine and prints its six
 * results, dump prints a data file as JSON, and export and import convert between a data file and
 * CSV whose header and cell order follow SignalColumns. The commands here return 0 on success and
 * 1 after an error message; usage errors return 2.
 */
#include "uSigTool.h"

#include "TBinaryStreamFormat.h"
#include "TSignalRec.h"
#include "uDM.h"
#include "uDataFile.h"
#include "uDayCount.h"
#include "uForexAPI.h"
#include "uProduct.h"
#include "uTrackCommand.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>

namespace {

// Run receives the arguments after the command name. RunSigTool checks their count against MinArgs
// and MaxArgs before calling Run, so Run may index up to MinArgs - 1 without a check.
struct TCommand {
    const char* Name;
    const char* Usage;
    int MinArgs;
    int MaxArgs;
    int (*Run)(const QStringList& args, std::FILE* out, std::FILE* err);
};

// Writes every byte of the text, also past a NUL character a data file's text may hold.
void PrintLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

// Returns 1 so that a command can end with return Fail(...).
int Fail(std::FILE* err, const QString& message) {
    PrintLine(err, QStringLiteral("sigtool: ") + message);
    return 1;
}

// A price as typed on the command line: a finite decimal number, "." as the decimal separator.
std::optional<double> ParsePrice(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // QString::toDouble always uses the C locale
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The value with that many decimals, as printf's "%.*f" writes it in the C locale, whatever the locale is: a
// negative count gives six.
std::string FixedNumber(double value, int decimals) {
    // Precision is capped at 1100. The buffer gets 400 characters more than the precision, room
    // for the integer digits of the largest double (309), a sign and a point, so to_chars cannot
    // run out. FixedNumber(2.5, 3) gives "2.500".
    const int precision = decimals < 0 ? 6 : std::min(decimals, 1100);
    std::string text(static_cast<std::size_t>(precision) + 400, '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, precision);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

int RunCompute(const QStringList& args, std::FILE* out, std::FILE* err) {
    // Indexing args is safe: compute requires exactly 7 arguments, the pair followed by the
    // prices.
    const QString& pair = args[0];
    // The six prices the user enters, in column order, named as the CSV files name them.
    TSignalRec rec = MakeEmptySignalRec(pair.toLatin1().toStdString());
    for (std::size_t i = 0; i < SignalInputColumns.size(); ++i) {
        const QString& text = args[1 + static_cast<qsizetype>(i)];
        const std::optional<double> price = ParsePrice(text);
        if (!price) {
            return Fail(err, QStringLiteral("%1 is not a number: \"%2\"")
                                 .arg(QString::fromLatin1(SignalInputColumns[i].CsvName).toUpper(), text));
        }
        // The member pointer writes the price into the record field for that column.
        rec.*SignalInputColumns[i].Number = *price;
    }
    const QString enginePath = AppFilePath(QString::fromLatin1(platform::EngineLibraryName));
    // This check comes before computing, so a missing library gets its own message.
    if (!EngineExists()) {
        return Fail(err, QStringLiteral("engine library not found: %1").arg(enginePath));
    }
    if (!ComputeSignals(rec)) {
        // Only a failed computation needs to know why: an engine that loads did not know the pair.
        return Fail(err, LoadEngine().IsLoaded()
                             ? QStringLiteral("unknown currency pair: \"%1\"").arg(pair)
                             : QStringLiteral("engine library cannot be loaded: %1").arg(enginePath));
    }
    // The decimals depend on the pair. FixedNumber turns a negative count into six.
    const int decimals = GetCurrencyDecimals(pair);
    const struct {
        const char* Label;
        double Value;
    } lines[] = {
        {"Buy signal: ", rec.BuySig},  {"Buy stop:   ", rec.BuyStop},  {"Buy limit:  ", rec.BuyLimit},
        {"Sell signal:", rec.SellSig}, {"Sell stop:  ", rec.SellStop}, {"Sell limit: ", rec.SellLimit},
    };
    // Every label is 12 characters long, so with the added space each number starts in column 14
    // and the six lines align.
    for (const auto& line : lines) {
        PrintLine(out, QLatin1String(line.Label) + u' ' + QString::fromStdString(FixedNumber(line.Value, decimals)));
    }
    return 0;
}

// The shortest text that reads back to the same double.
std::string ShortestNumber(double value) {
    char text[64];
    // 64 characters is more than any shortest form needs: 0.1 gives "0.1" and 1e300 gives
    // "1e+300".
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// JSON number for a double; non-finite values as the tokens most JSON readers accept.
std::string JsonNumber(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    return ShortestNumber(value);
}

std::string JsonString(const QString& text) {
    std::string json = "\"";
    for (const char c : text.toStdString()) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                constexpr char hex[] = "0123456789abcdef";
                json += "\\u00";
                json += hex[(c >> 4) & 0xF];
                json += hex[c & 0xF];
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

std::string JsonValue(const TFieldValue& value) {
    // std::visit compiles only if the visitor accepts every alternative of TFieldValue.
    struct TVisitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(qint64 integer) const { return std::to_string(integer); }
        std::string operator()(bool boolean) const { return boolean ? "true" : "false"; }
        std::string operator()(double number) const { return JsonNumber(number); }
        std::string operator()(const QString& text) const { return JsonString(text); }
    };
    return std::visit(TVisitor{}, value);
}

int RunDump(const QStringList& args, std::FILE* out, std::FILE* /*err*/) {
    TMemTable table;
    PrepareSignalTable(table, args[0]);
    std::optional<QString> error;
    // A failed read is recorded, not returned. Whatever columns and rows the table holds
    // afterwards are still printed, with the message under "error" and exit status 1.
    try {
        table.DefaultFormat().ReadTableFile(table, args[0]);
    } catch (const TFailure& failure) {
        error = failure.Message();
    }
    const int version = table.DefaultFormat().LastReadVersion();
    // A version of 0 is written as null.
    std::string json = "{\"version\": " + (version != 0 ? std::to_string(version) : std::string("null"));
    json += ", \"columns\": [";
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TFieldDef& field = table.Field(i);
        json += i > 0 ? ", " : "";
        json += "{\"name\": " + JsonString(field.Name) + ", \"type\": " + JsonString(FieldTypeName(field.Type)) +
                ", \"size\": " + std::to_string(field.Size) + ", \"label\": " + JsonString(field.DisplayName()) +
                ", \"mask\": " + JsonString(field.EditMask) +
                ", \"width\": " + std::to_string(field.EffectiveDisplayWidth()) +
                ", \"required\": " + (field.Required ? "true" : "false") +
                ", \"readonly\": " + (field.ReadOnly ? "true" : "false") +
                ", \"kind\": " + JsonString(FieldKindName(field.Kind)) +
                ", \"default\": " + JsonString(field.DefaultExpression) + "}";
    }
    json += "], \"rows\": [";
    for (int row = 0; row < table.RecordCount(); ++row) {
        json += row > 0 ? ", [" : "[";
        for (int i = 0; i < table.FieldCount(); ++i) {
            json += (i > 0 ? ", " : "") + JsonValue(table.RowValue(row, i));
        }
        json += "]";
    }
    json += "], \"error\": " + (error ? JsonString(*error) : std::string("null")) + "}\n";
    std::fputs(json.c_str(), out);
    return error ? 1 : 0;
}

// The program's columns in their order, as CSV names.
QString CsvHeader() {
    QStringList names;
    for (const TSignalColumn& column : SignalColumns) {
        names << QString::fromLatin1(column.CsvName);
    }
    return names.join(u',');
}
// The day count as YYYY-MM-DD; nothing for a count outside the years 1 to 9999 (which YYYY-MM-DD cannot write)
// or for no number at all.
std::optional<QString> CsvDate(const TFieldValue& value) {
    // get_if gives null for anything that is not a double, so texts, integers and empty values
    // give no date.
    const double* day = std::get_if<double>(&value);
    const std::optional<QDate> date = day != nullptr ? DateOfDayCount(*day) : std::nullopt;
    if (!date) {
        return std::nullopt;
    }
    return date->toString(Qt::ISODate);
}

// A date written exactly as YYYY-MM-DD; the ISO reader alone also takes "2024/01/05" and trailing text.
QDate DateFromCsv(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // The pattern runs first. fromString then rejects impossible days: "2024-02-30" passes the
    // pattern but gives an invalid date.
    return pattern.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
}

QString CsvCell(const QString& text) {
    // Only cells that hold a comma, a quote or a line break are quoted, and each inner quote is
    // doubled: a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

int RunExport(const QStringList& args, std::FILE* out, std::FILE* err) {
    // Checked first so that a missing file gets a plain message before any table work.
    if (!QFileInfo(args[0]).isFile()) {
        return Fail(err, QStringLiteral("no such data file: %1").arg(args[0]));
    }
    TMemTable table;
    std::vector<int> columns;
    try {
        PrepareSignalTable(table, args[0]);
        LoadSignalTable(table);
        for (const TSignalColumn& column : SignalColumns) {
            // Columns are looked up by name, so the CSV follows the order of SignalColumns, not
            // the order the file stores them in. Any TFailure in these steps becomes the printed
            // error.
            columns.push_back(table.FieldByName(QString::fromLatin1(column.Name)));
        }
    } catch (const TFailure& failure) {
        return Fail(err, failure.Message());
    }
    // All lines are made before any is printed, so a row that cannot be written leaves no partial output.
    QStringList lines{CsvHeader()};
    for (int row = 0; row < table.RecordCount(); ++row) {
        QStringList cells;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const TFieldValue value = table.RowValue(row, columns[i]);
            // Empty cells are written as nothing. Date columns are written as YYYY-MM-DD. Texts
            // are quoted when needed, doubles are written through JsonNumber (shortest form, NaN
            // and Infinity tokens), and any other value as its JSON text.
            if (std::holds_alternative<std::monostate>(value)) {
                cells << QString();
            } else if (SignalColumns[i].Format == TColumnFormat::ShortDate) {
                const std::optional<QString> date = CsvDate(value);
                if (!date) {
                    return Fail(
                        err, QStringLiteral("%1 row %2: %3 %4 is not a date of the years 1 to 9999")
                                 .arg(args[0])
                                 .arg(row + 1)
                                 .arg(QLatin1String(SignalColumns[i].Name), QString::fromStdString(JsonValue(value))));
                }
                cells << *date;
            } else if (const QString* text = std::get_if<QString>(&value)) {
                cells << CsvCell(*text);
            } else if (const double* number = std::get_if<double>(&value)) {
                cells << QString::fromStdString(JsonNumber(*number));
            } else {
                cells << QString::fromStdString(JsonValue(value));
            }
        }
        lines << cells.join(u',');
    }
    for (const QString& line : lines) {
        PrintLine(out, line);
    }
    return 0;
}

// One CSV line split into cells; quoted cells may hold commas and doubled quotes.
std::optional<QStringList> SplitCsvLine(const QString& line) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    // A quote opens a quoted cell only at the start of a cell; elsewhere it is kept as a plain
    // character. Text after a closing quote joins the same cell. a,"b,c",d"" splits into a, b,c
    // and d"". An empty line gives one empty cell, and an unclosed quote gives nothing.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"' && cell.isEmpty()) {
            quoted = true;
        } else if (c == u',') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    cells << cell;
    return cells;
}

// A signal record from one CSV line, or the reason it is malformed.
std::optional<TSignalRec> RecordFromCsv(const QString& line, QString& problem) {
    const std::optional<QStringList> cells = SplitCsvLine(line);
    // An unclosed quote and a wrong cell count get the same message.
    if (!cells || cells->size() != static_cast<qsizetype>(SignalColumns.size())) {
        problem = QStringLiteral("expected %1 comma-separated values").arg(SignalColumns.size());
        return std::nullopt;
    }
    TSignalRec rec = MakeEmptySignalRec("");
    const QDate date = DateFromCsv(cells->at(0).trimmed());
    if (!date.isValid()) {
        problem = QStringLiteral("date \"%1\" is not YYYY-MM-DD").arg(cells->at(0));
        return std::nullopt;
    }
    rec.Date = static_cast<double>(DayCountOf(date));
    const QString time = cells->at(1).trimmed();
    // The time must have 1 to 8 characters after trimming.
    if (time.isEmpty() || time.size() > 8) {
        problem = QStringLiteral("time \"%1\" must have 1 to 8 characters").arg(cells->at(1));
        return std::nullopt;
    }
    WriteShortText(rec.Time, time.toLatin1().toStdString());
    for (const TSignalColumn& column : SignalPriceColumns) {
        const QString& cell = cells->at(static_cast<qsizetype>(column.Id)); // the CSV's cells stand in column order
        const std::optional<double> price = ParsePrice(cell);
        if (!price) {
            problem = QStringLiteral("%1 \"%2\" is not a number").arg(QString::fromLatin1(column.CsvName), cell);
            return std::nullopt;
        }
        rec.*column.Number = *price;
    }
    return rec;
}

int RunImport(const QStringList& args, std::FILE* /*out*/, std::FILE* err) {
    QFile csv(args[1]);
    if (!csv.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return Fail(err, QStringLiteral("cannot read %1: %2").arg(args[1], csv.errorString()));
    }
    // Lines are split on LF alone, and a trailing CR is chopped from each, so CRLF files read the
    // same.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
    std::vector<std::pair<int, TSignalRec>> records;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (i == 0) {
            // The header is compared case-insensitively after trimming. An empty file gives one
            // empty line, which fails this check.
            if (line.trimmed().compare(CsvHeader(), Qt::CaseInsensitive) != 0) {
                return Fail(err, QStringLiteral("%1 line 1: the header must be %2").arg(args[1], CsvHeader()));
            }
            continue;
        }
        // Blank lines after the header are skipped wherever they appear.
        if (line.trimmed().isEmpty()) {
            continue;
        }
        QString problem;
        // Every line is parsed before the data file is touched, so a malformed line stops the
        // import before the data file is loaded or written.
        const std::optional<TSignalRec> rec = RecordFromCsv(line, problem);
        if (!rec) {
            return Fail(err, QStringLiteral("%1 line %2: %3").arg(args[1]).arg(i + 1).arg(problem));
        }
        // The 1-based line number is kept so that a failure while placing the record can name its
        // line.
        records.emplace_back(i + 1, *rec);
    }

    // The file is read and written under the pair's lock, the program's too: rows a window stores meanwhile are
    // read before the import's rows join them, and the window reads the imported rows before its next change.
    TMemTable table;
    std::optional<TPairFileLock> lock;
    try {
        PrepareSignalTable(table, args[0]);
        // The lock is taken after PrepareSignalTable and before LoadSignalTable. The optional
        // keeps the lock alive until the function returns, past WriteSignalTable.
        lock.emplace(args[0]);
        LoadSignalTable(table);
    } catch (const TFailure& failure) {
        return Fail(err, QStringLiteral("%1: %2").arg(args[0], failure.Message()));
    }
    // The day is read once, so every record is placed with the same today.
    const int today = LocalDayNumber();
    for (const auto& [lineNumber, rec] : records) {
        try {
            // A failing record returns before WriteSignalTable is reached.
            PlaceRecord(table, rec, today);
        } catch (const TFailure& failure) {
            return Fail(err, QStringLiteral("%1 line %2: %3").arg(args[1]).arg(lineNumber).arg(failure.Message()));
        }
    }
    try {
        WriteSignalTable(table);
    } catch (const TFailure& failure) {
        return Fail(err, failure.Message());
    }
    return 0;
}

// track takes any number of arguments, so its limits never reject a call.
constexpr TCommand Commands[] = {
    {"compute", "compute PAIR CURRENT HIGHEST LOWEST PRICE24 PRICE48 PRICE72", 7, 7, RunCompute},
    {"dump", "dump FILE          (a data file as JSON)", 1, 1, RunDump},
    {"export", "export FILE        (a data file's rows as CSV, newest first)", 1, 1, RunExport},
    {"import", "import FILE CSV    (stores the CSV rows into the data file)", 2, 2, RunImport},
    {"track", TrackUsage, 0, std::numeric_limits<int>::max(), RunTrack},
};

void PrintUsage(std::FILE* stream) {
    std::fputs("usage:\n", stream);
    for (const TCommand& command : Commands) {
        std::fputs(("  sigtool " + std::string(command.Usage) + "\n").c_str(), stream);
    }
    // The track options help follows the list of command lines.
    std::fputs(TrackOptionsHelp, stream);
    std::fputs("  sigtool --help | --version\n"
               "Numbers are read and written with \".\" as the decimal point and dates as YYYY-MM-DD, whatever\n"
               "the locale (LANG, LC_ALL, LC_NUMERIC) says.\n",
               stream);
}

// sigtool's own options, before any command: --help and --version.
int RunToolOption(const QStringList& args, std::FILE* out, std::FILE* err) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({help, version});
    // The parser expects a program name first, so "sigtool" is put in front. An unknown option
    // such as -x fails to parse and gives status 2.
    if (!parser.parse(QStringList{QStringLiteral("sigtool")} + args)) {
        PrintLine(err, QStringLiteral("sigtool: ") + parser.errorText());
        PrintUsage(err);
        return 2;
    }
    if (parser.isSet(help)) {
        PrintUsage(out);
        return 0;
    }
    if (parser.isSet(version)) {
        PrintLine(out, QStringLiteral("sigtool ") + QLatin1String(ProductVersion));
        return 0;
    }
    // A lone "-" is no option: a command sigtool does not know.
    PrintLine(err, QStringLiteral("sigtool: unknown command \"%1\"").arg(args[0]));
    PrintUsage(err);
    return 2;
}

} // namespace

int RunSigTool(const QStringList& args, std::FILE* out, std::FILE* err) {
    // With no arguments the usage goes to the error stream and the status is 2.
    if (args.isEmpty()) {
        PrintUsage(err);
        return 2;
    }
    // Any first argument starting with '-' goes to option handling, so no command name can start
    // with '-'.
    if (args[0].startsWith(u'-')) {
        return RunToolOption(args, out, err);
    }
    for (const TCommand& command : Commands) {
        if (args[0] != QLatin1String(command.Name)) {
            continue;
        }
        const QStringList rest = args.mid(1);
        // A wrong count prints only this command's usage line.
        if (rest.size() < command.MinArgs || rest.size() > command.MaxArgs) {
            PrintLine(err, QStringLiteral("usage: sigtool ") + QLatin1String(command.Usage));
            return 2;
        }
        return command.Run(rest, out, err);
    }
    // No command matched the name, so the full usage follows the message.
    PrintLine(err, QStringLiteral("sigtool: unknown command \"%1\"").arg(args[0]));
    PrintUsage(err);
    return 2;
}

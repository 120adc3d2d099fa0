/*
 * Turns exported candle text into a vector of TCandle values, checked for shape, range and order,
 * and formats candle times back to text. ReadCandleFile loads the bytes up to a size limit and
 * hands them to ReadCandles, which runs one TCandleReader over them. The reader walks the bytes
 * line by line. Its first non-blank line fixes the shape and the field count, either as a header
 * that is skipped or as the first candle, and every later line is split, parsed and checked
 * against those settings and against the previous candle's time. Any problem throws TFailure
 * prefixed with the line number, and ReadCandleFile then puts the path in front.
 */
#include "uCandles.h"

#include "TFailure.h"
#include "uDayCount.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Days from 1970-01-01 to day 0 (1899-12-30).
// Year 1 to 9999, as the program's dates.
constexpr std::int64_t FirstTime = -693593 * SecondsPerDay;
// Candle times must satisfy FirstTime <= time < EndTime; the check runs after the shift is added,
// so a shift can push an otherwise valid time out of range.
constexpr std::int64_t EndTime = 2958466 * SecondsPerDay;

// Decides how a line's time is read: DateAndTime has date and clock in the first two comma fields,
// so its prices start at field 2; Dense and IsoTime hold the whole time in field 0, split on ';'
// and ',' respectively, with prices from field 1.
enum class TShape { DateAndTime, Dense, IsoTime };

// Caps the fields kept per line, so a line splits into a fixed array without allocating; a line
// with more pieces is flagged, not silently cut.
constexpr std::size_t MaxFields = 16;

// Items are views into the split line, valid only while its bytes live; when TooMany is set, Count
// stays at MaxFields.
struct TFields {
    std::array<std::string_view, MaxFields> Items;
    std::size_t Count = 0;
    bool TooMany = false;
};

// Only spaces and tabs are trimmed; NextLine has already removed a trailing CR.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The MaxFields check runs before each piece is stored, so exactly 16 pieces pass and a 17th sets
// TooMany. A line without the separator gives one field; "a,,b" gives three with an empty middle
// one; a trailing separator adds an empty last field.
TFields Split(std::string_view line, char separator) {
    TFields fields;
    for (;;) {
        const std::size_t at = line.find(separator);
        if (fields.Count == MaxFields) {
            fields.TooMany = true;
            return fields;
        }
        fields.Items[fields.Count++] = Trim(line.substr(0, at));
        if (at == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(at + 1);
    }
}

// A message quotes at most this much of an untrusted text.
QString Quoted(std::string_view text) {
    // The text is cut at 40 bytes and closed with ... when it was longer, so a message stays short
    // whatever the line holds.
    constexpr std::size_t most = 40;
    QString quoted = QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), most)));
    return u'"' + quoted + (text.size() > most ? QStringLiteral("...\"") : QStringLiteral("\""));
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of a run of at most nine digits.
std::optional<int> Digits(std::string_view text, std::size_t count) {
    // Requiring exactly count digits rejects signs, blanks and short runs, and with at most nine
    // digits the sum cannot overflow int. Example: "07" with count 2 gives 7.
    if (text.size() != count || !AllDigits(text)) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

std::optional<std::int64_t> DayOf(int year, int month, int day) {
    // Short-circuit order matters: month is confirmed to lie in 1..12 before DaysInMonth indexes
    // its table with it. February 29 passes only in leap years, such as 2024 but not 1900.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return DayCountOfCivil(year, month, day);
}

// YYYYMMDD, or YYYY.MM.DD with ".", "-" or "/" between.
std::optional<std::int64_t> ParseDate(std::string_view text) {
    // A text of 8 characters is read as YYYYMMDD, such as 20261201. Any other text must have 10
    // characters with the same separator at positions 4 and 7, so 2026.12.01 passes and 2026.12-01
    // fails.
    if (text.size() == 8) {
        const auto year = Digits(text.substr(0, 4), 4);
        const auto month = Digits(text.substr(4, 2), 2);
        const auto day = Digits(text.substr(6, 2), 2);
        return year && month && day ? DayOf(*year, *month, *day) : std::nullopt;
    }
    if (text.size() != 10 || text[4] != text[7] || (text[4] != '.' && text[4] != '-' && text[4] != '/')) {
        return std::nullopt;
    }
    const auto year = Digits(text.substr(0, 4), 4);
    const auto month = Digits(text.substr(5, 2), 2);
    const auto day = Digits(text.substr(8, 2), 2);
    return year && month && day ? DayOf(*year, *month, *day) : std::nullopt;
}

std::optional<std::int64_t> SecondsOfDay(std::optional<int> hour, std::optional<int> minute,
                                         std::optional<int> second) {
    // Parts cannot be negative, since Digits accepts digits only; the upper limits reject 24:00
    // and 23:59:60.
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return *hour * 3600 + *minute * 60 + *second;
}

// hh:mm or hh:mm:ss (the hour may have one digit).
std::optional<std::int64_t> ParseClock(std::string_view text) {
    // The colon must sit at position 1 or 2, so the hour has one or two digits, while minutes and
    // seconds need two each. Example: 9:05 gives 9*3600 + 5*60 = 32700.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2) {
        return std::nullopt;
    }
    const auto hour = Digits(text.substr(0, colon), colon);
    text.remove_prefix(colon + 1);
    if (text.size() == 2) {
        return SecondsOfDay(hour, Digits(text, 2), 0);
    }
    if (text.size() == 5 && text[2] == ':') {
        return SecondsOfDay(hour, Digits(text.substr(0, 2), 2), Digits(text.substr(3, 2), 2));
    }
    return std::nullopt;
}

// The dense form's "YYYYMMDD hhmmss" (or hhmm).
std::optional<std::int64_t> ParseDenseTime(std::string_view text) {
    // Blanks after the space are trimmed, and a clock length other than 4 or 6 leaves seconds
    // empty and fails. Example: "20261201 1000" takes the hhmm branch and gives the day's count
    // times 86400 plus 36000.
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto day = ParseDate(text.substr(0, space));
    const std::string_view clock = Trim(text.substr(space + 1));
    std::optional<std::int64_t> seconds;
    if (clock.size() == 6) {
        seconds =
            SecondsOfDay(Digits(clock.substr(0, 2), 2), Digits(clock.substr(2, 2), 2), Digits(clock.substr(4, 2), 2));
    } else if (clock.size() == 4) {
        seconds = SecondsOfDay(Digits(clock.substr(0, 2), 2), Digits(clock.substr(2, 2), 2), 0);
    }
    if (!day || !seconds) {
        return std::nullopt;
    }
    return *day * SecondsPerDay + *seconds;
}

// An ISO date-time: YYYY-MM-DD, "T" or " ", hh:mm[:ss[.fraction]], then nothing, "Z" or an offset ±hh[:]mm that
// is taken away to give UTC. All digits: Unix seconds (UTC).
std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
    // At most 12 digits fit an int64 without overflow, so from_chars cannot fail here; the result
    // is moved by UnixEpochDay days so that it counts from day 0.
    if (AllDigits(text)) {
        if (text.size() > 12) {
            return std::nullopt;
        }
        std::int64_t seconds = 0;
        std::from_chars(text.data(), text.data() + text.size(), seconds);
        return seconds + UnixEpochDay * SecondsPerDay;
    }
    // The shortest accepted form, YYYY-MM-DDThh:mm, has 16 characters. The '-' at position 4 keeps
    // dotted or slashed dates out, and ParseDate then demands a second '-' at position 7.
    if (text.size() < 16 || (text[10] != 'T' && text[10] != ' ') || text[4] != '-') {
        return std::nullopt;
    }
    const auto day = ParseDate(text.substr(0, 10));
    std::string_view rest = text.substr(11);
    // The clock runs up to a zone or the end; a fraction of a second is dropped, since candles open on a second.
    std::size_t clockEnd = rest.find_first_of("Z+-.");
    const std::optional<std::int64_t> clock = ParseClock(rest.substr(0, clockEnd));
    if (!day || !clock) {
        return std::nullopt;
    }
    rest = clockEnd == std::string_view::npos ? std::string_view() : rest.substr(clockEnd);
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        const std::size_t fractionEnd = rest.find_first_not_of("0123456789");
        if (fractionEnd == 0) {
            return std::nullopt;
        }
        rest = fractionEnd == std::string_view::npos ? std::string_view() : rest.substr(fractionEnd);
    }
    // Example: 2026-12-01T10:00:30.5+02:00 leaves +02:00 after the fraction, so offset is 7200 and
    // the result is the day's seconds plus 36030 minus 7200; -02:00 would add 7200 instead.
    std::int64_t offset = 0;
    if (rest == "Z") {
        rest = {};
    } else if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        const int sign = rest.front() == '+' ? 1 : -1;
        std::string_view zone = rest.substr(1);
        std::optional<int> hours;
        std::optional<int> minutes;
        if (zone.size() == 5 && zone[2] == ':') {
            hours = Digits(zone.substr(0, 2), 2);
            minutes = Digits(zone.substr(3, 2), 2);
        } else if (zone.size() == 4) {
            hours = Digits(zone.substr(0, 2), 2);
            minutes = Digits(zone.substr(2, 2), 2);
        }
        if (!hours || !minutes || *hours > 23 || *minutes > 59) {
            return std::nullopt;
        }
        offset = sign * (*hours * 3600 + *minutes * 60);
        rest = {};
    }
    // Any leftover text, such as "Zx" or an unknown suffix, makes the whole time invalid.
    if (!rest.empty()) {
        return std::nullopt;
    }
    return *day * SecondsPerDay + *clock - offset;
}

std::string ToLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// A header name without case and without the angle brackets some platforms put around it.
std::string HeaderName(std::string_view field) {
    // Example: <DATE> and < Date > both give date.
    if (field.size() >= 2 && field.front() == '<' && field.back() == '>') {
        field = field.substr(1, field.size() - 2);
    }
    return ToLower(Trim(field));
}

bool HasLetter(std::string_view line) {
    return std::any_of(line.begin(), line.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Only the leading fields are compared, so a header may carry more columns, such as volume, after
// the named ones.
bool StartsWithNames(const TFields& fields, std::initializer_list<const char*> names) {
    if (fields.Count < names.size()) {
        return false;
    }
    std::size_t i = 0;
    for (const char* name : names) {
        if (HeaderName(fields.Items[i++]) != name) {
            return false;
        }
    }
    return true;
}

class TCandleReader {
public:
    // The reader keeps a view of bytes, not a copy, so the bytes must stay alive while Read runs.
    TCandleReader(std::string_view bytes, std::int64_t shiftSeconds) : FBytes(bytes), FShift(shiftSeconds) {}

    std::vector<TCandle> Read() {
        // The UTF-8 byte order mark is skipped so that it does not stick to the first header name
        // or date.
        if (FBytes.starts_with("\xEF\xBB\xBF")) {
            FBytes.remove_prefix(3);
        }
        // One candle takes some 40 bytes of text at least; the guess only saves regrowing.
        FCandles.reserve(std::min<std::size_t>(FBytes.size() / 40 + 1, std::size_t{1} << 22));
        std::string_view line;
        // Blank lines are skipped before shape detection, so leading empty lines do not decide the
        // shape; FLine still counts them, which keeps messages on the file's own line numbers.
        while (NextLine(line)) {
            if (Trim(line).empty()) {
                continue;
            }
            // Only the first non-blank line detects the shape. A header is consumed here, while a
            // first candle line falls through and is read like every other line.
            if (!FShape) {
                DetectShape(line);
                if (FHeader) {
                    continue;
                }
            }
            ReadCandleLine(line);
        }
        if (FCandles.empty()) {
            throw TFailure(FShape ? QStringLiteral("no candles after the header")
                                  : QStringLiteral("no candles: the file is empty"));
        }
        // FCandles is moved out, so each reader is meant for one Read call.
        return std::move(FCandles);
    }

private:
    bool NextLine(std::string_view& line) {
        // Stepping past the newline can put FPos one past the end when the last line has none, and
        // the >= test then ends the walk. A file that ends in a newline yields no extra empty
        // line.
        if (FPos >= FBytes.size()) {
            return false;
        }
        const char* start = FBytes.data() + FPos;
        const void* end = std::memchr(start, '\n', FBytes.size() - FPos);
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - start) : FBytes.size() - FPos;
        FPos += length + 1;
        ++FLine;
        line = std::string_view(start, length);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The limit is checked after the CR is removed, so CR LF and LF files share the same
        // limit.
        if (line.size() > MaxCandleLineBytes) {
            Fail(QStringLiteral("the line is longer than %1 characters").arg(MaxCandleLineBytes));
        }
        return true;
    }

    [[noreturn]] void Fail(const QString& problem) const {
        // Every message starts with "line N: ", and ReadCandleFile relies on that prefix to join
        // the path with a blank instead of a colon.
        throw TFailure(QStringLiteral("line %1: %2").arg(FLine).arg(problem));
    }

    void DetectShape(std::string_view line) {
        const TFields commas = Split(line, ',');
        const TFields semicolons = Split(line, ';');
        // Dense is tried first because a comma line splits into one field on ';'. A comma date
        // needs exactly 10 characters, so an all-digit first field such as 20261201 is not taken
        // as a date here; it falls to the ISO test, which reads all digits as Unix seconds.
        if (semicolons.Count >= 5 && ParseDenseTime(semicolons.Items[0])) {
            FShape = TShape::Dense;
        } else if (commas.Count >= 6 && commas.Items[0].size() == 10 && ParseDate(commas.Items[0])) {
            FShape = TShape::DateAndTime;
        } else if (commas.Count >= 5 && ParseIsoTime(commas.Items[0])) {
            FShape = TShape::IsoTime;
        } else if (HasLetter(line)) {
            if (StartsWithNames(commas, {"date", "time", "open", "high", "low", "close"})) {
                FShape = TShape::DateAndTime;
            } else if (StartsWithNames(commas, {"time", "open", "high", "low", "close"})) {
                FShape = TShape::IsoTime;
            } else {
                Fail(QStringLiteral("unknown header %1; expected Date,Time,Open,High,Low,Close[,Volume] or "
                                    "time,open,high,low,close")
                         .arg(Quoted(line)));
            }
            // The header names the fields every line has.
            FHeader = true;
            // A header with more than MaxFields columns stores MaxFields + 1, a count that no
            // split line can match, so every candle line after it fails.
            FFieldCount = commas.TooMany ? MaxFields + 1 : commas.Count;
            return;
        } else {
            Fail(QStringLiteral("unknown candle shape %1; expected Date,Time,Open,High,Low,Close,Volume, "
                                "the form \"YYYYMMDD hhmmss;open;high;low;close;volume\" or a header "
                                "time,open,high,low,close")
                     .arg(Quoted(line)));
        }
        // Without a header the first candle line sets how many fields every line has (with or without volume).
        FFieldCount = (*FShape == TShape::Dense ? semicolons : commas).Count;
        // Example: 2026.12.01,10:00,1.1,1.2,1.0,1.15,100 has 7 comma fields against a least of 6,
        // so it passes and every later line must have 7 fields; 8 would fail here.
        const std::size_t least = *FShape == TShape::DateAndTime ? 6 : 5;
        if (FFieldCount > least + 1) {
            Fail(QStringLiteral("expected %1 or %2 fields, found %3").arg(least).arg(least + 1).arg(FFieldCount));
        }
    }

    double Price(std::string_view text, const char* name) const {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars takes no leading '+' or blanks, and the end check rejects trailing text such
        // as 1.08x. isfinite rejects inf and nan, which from_chars accepts.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
            Fail(QStringLiteral("%1 %2 is not a number").arg(QLatin1String(name), Quoted(text)));
        }
        // The negated test is false for NaN as well, so NaN also fails.
        if (!(value >= LowestCandlePrice && value <= HighestCandlePrice)) {
            Fail(QStringLiteral("%1 %2 is not a price (from 0.000001 to 1000000000)")
                     .arg(QLatin1String(name), Quoted(text)));
        }
        return value;
    }

    void ReadCandleLine(std::string_view line) {
        const TFields fields = Split(line, *FShape == TShape::Dense ? ';' : ',');
        // TooMany is tested first, since Count stops at MaxFields and could otherwise equal a
        // count taken from a header.
        if (fields.TooMany || fields.Count != FFieldCount) {
            Fail(QStringLiteral("expected %1 fields, found %2")
                     .arg(FFieldCount)
                     .arg(fields.TooMany ? QStringLiteral("more") : QString::number(fields.Count)));
        }
        std::optional<std::int64_t> time;
        std::size_t firstPrice = 1;
        switch (*FShape) {
        case TShape::DateAndTime: {
            const auto day = ParseDate(fields.Items[0]);
            const auto clock = ParseClock(fields.Items[1]);
            if (!day) {
                Fail(QStringLiteral("date %1 is not YYYY.MM.DD").arg(Quoted(fields.Items[0])));
            }
            if (!clock) {
                Fail(QStringLiteral("time %1 is not hh:mm").arg(Quoted(fields.Items[1])));
            }
            time = *day * SecondsPerDay + *clock;
            firstPrice = 2;
            break;
        }
        case TShape::Dense:
            time = ParseDenseTime(fields.Items[0]);
            if (!time) {
                Fail(QStringLiteral("date and time %1 are not YYYYMMDD hhmmss").arg(Quoted(fields.Items[0])));
            }
            break;
        case TShape::IsoTime:
            time = ParseIsoTime(fields.Items[0]);
            if (!time) {
                Fail(QStringLiteral("time %1 is not an ISO date-time").arg(Quoted(fields.Items[0])));
            }
            break;
        }
        TCandle candle;
        // The shift is added before the range and order checks, so both checks apply to the
        // shifted time.
        candle.Time = *time + FShift;
        candle.Open = Price(fields.Items[firstPrice], "open");
        candle.High = Price(fields.Items[firstPrice + 1], "high");
        candle.Low = Price(fields.Items[firstPrice + 2], "low");
        candle.Close = Price(fields.Items[firstPrice + 3], "close");
        if (candle.High < candle.Low) {
            Fail(QStringLiteral("high %1 is below low %2")
                     .arg(Quoted(fields.Items[firstPrice + 1]), Quoted(fields.Items[firstPrice + 2])));
        }
        if (candle.Time < FirstTime || candle.Time >= EndTime) {
            Fail(QStringLiteral("the time lies outside the years 1 to 9999"));
        }
        // Times must rise strictly: a duplicate time fails, as does an earlier one.
        if (!FCandles.empty() && candle.Time <= FCandles.back().Time) {
            Fail(QStringLiteral("the candle at %1 is not after the one before it, at %2")
                     .arg(CandleTimeText(candle.Time), CandleTimeText(FCandles.back().Time)));
        }
        FCandles.push_back(candle);
    }

    std::string_view FBytes;
    std::int64_t FShift;
    std::size_t FPos = 0;
    int FLine = 0;
    std::optional<TShape> FShape;
    bool FHeader = false;
    std::size_t FFieldCount = 0;
    std::vector<TCandle> FCandles;
};

} // namespace

QString CandleTimeText(std::int64_t time, bool withSeconds) {
    // This is floor division: for negative times the day rounds down, so second stays in 0..86399.
    // Example: -1 gives day -1 and second 86399, which is 23:59:59 on the day before day 0.
    const std::int64_t dayCount = time >= 0 ? time / SecondsPerDay : -((-time + SecondsPerDay - 1) / SecondsPerDay);
    const std::int64_t second = time - dayCount * SecondsPerDay;
    const auto [year, month, day] = CivilOfDayCount(dayCount);
    auto two = [](std::int64_t value) {
        return QString::number(value).rightJustified(2, u'0');
    };
    QString text = QString::number(year).rightJustified(4, u'0') + u'-' + two(month) + u'-' + two(day) +
                   (withSeconds ? u'T' : u' ') + two(second / 3600) + u':' + two(second / 60 % 60);
    if (withSeconds) {
        text += u':' + two(second % 60);
    }
    return text;
}

std::vector<TCandle> ReadCandles(std::string_view bytes, std::int64_t shiftSeconds) {
    return TCandleReader(bytes, shiftSeconds).Read();
}

std::vector<TCandle> ReadCandleFile(const QString& path, std::int64_t shiftSeconds) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TFailure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    // A regular file's size is known before reading, so an oversized file is refused without
    // loading it.
    if (file.size() > MaxCandleFileBytes) {
        throw TFailure(QStringLiteral("%1: the file is larger than %2 bytes").arg(path).arg(MaxCandleFileBytes));
    }
    // A file that is no regular file (a pipe, a device) has no size: it is read in pieces up to the same limit.
    QByteArray bytes;
    if (file.isSequential()) {
        // The loop may read one piece past the limit before it stops; the check after it then
        // refuses the file.
        while (!file.atEnd() && bytes.size() <= MaxCandleFileBytes) {
            const QByteArray piece = file.read(std::int64_t{1} << 20);
            if (piece.isEmpty()) {
                break;
            }
            bytes += piece;
        }
    } else {
        bytes = file.readAll();
    }
    if (bytes.size() > MaxCandleFileBytes) {
        throw TFailure(QStringLiteral("%1: the file is larger than %2 bytes").arg(path).arg(MaxCandleFileBytes));
    }
    // QFile reports read errors through its error state rather than by throwing, so the state is
    // checked once the reading is done.
    if (file.error() != QFileDevice::NoError) {
        throw TFailure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    try {
        return ReadCandles(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), shiftSeconds);
    } catch (const TFailure& failure) {
        // "FILE line 3: ...", as sigtool import words it, or "FILE: ..." for the file as a whole.
        const bool atLine = failure.Message().startsWith(QStringLiteral("line "));
        throw TFailure(path + (atLine ? QStringLiteral(" ") : QStringLiteral(": ")) + failure.Message());
    }
}

// Candle files from untrusted bytes: the shapes platforms export, recognised by their content, and every kind of
// bad input named by its line.

#include "TFailure.h"
#include "uCandles.h"
#include "uDayCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Midnight of 1 December 2026 in seconds, the base of the expected times below.
const std::int64_t Dec1 = DayCountOfCivil(2026, 12, 1) * SecondsPerDay;

// One candle per line with its time text and four prices, so a failed comparison shows the whole
// list that was read.
std::string Describe(const std::vector<TCandle>& candles) {
    std::string text;
    for (const TCandle& c : candles) {
        text += CandleTimeText(c.Time).toStdString() + ' ' + std::to_string(c.Open) + ' ' + std::to_string(c.High) +
                ' ' + std::to_string(c.Low) + ' ' + std::to_string(c.Close) + '\n';
    }
    return text;
}

TEST(ReadCandles, TheThreeShapesGiveTheSameCandles) {
    // The third candle sits one minute before the next midnight: Dec1 + 86400 - 60 is 23:59.
    const std::vector<TCandle> expected{
        {Dec1 + 10 * 3600, 1.0850, 1.0860, 1.0840, 1.0855},
        {Dec1 + 10 * 3600 + 60, 1.0855, 1.0861, 1.0850, 1.0851},
        {Dec1 + 86400 - 60, 1.0851, 1.0851, 1.0851, 1.0851},
    };
    // Each shape must give exactly the expected candles: with and without a header, comma and
    // semicolon fields, dotted, dashed and compact dates, ISO times with seconds, fractions or Z,
    // and with or without a volume column.
    const char* shapes[] = {
        "Date,Time,Open,High,Low,Close,Volume\n"
        "2026.12.01,10:00,1.0850,1.0860,1.0840,1.0855,120\n"
        "2026.12.01,10:01,1.0855,1.0861,1.0850,1.0851,80\n"
        "2026.12.01,23:59,1.0851,1.0851,1.0851,1.0851,0\n",
        // Without a header and without volume; CR LF, a byte order mark, empty lines and blanks around fields.
        "\xEF\xBB\xBF\r\n2026.12.01,10:00,1.0850,1.0860,1.0840,1.0855\r\n\r\n"
        "2026.12.01, 10:01:00 ,1.0855,1.0861,1.0850,1.0851\r\n"
        "2026-12-01,23:59,1.0851,1.0851,1.0851,1.0851\r\n  \r\n",
        "20261201 100000;1.0850;1.0860;1.0840;1.0855;0\n"
        "20261201 100100;1.0855;1.0861;1.0850;1.0851;0\n"
        "20261201 235900;1.0851;1.0851;1.0851;1.0851;0",
        "time,open,high,low,close\n"
        "2026-12-01T10:00:00,1.0850,1.0860,1.0840,1.0855\n"
        "2026-12-01 10:01,1.0855,1.0861,1.0850,1.0851\n"
        "2026-12-01T23:59:00.000Z,1.0851,1.0851,1.0851,1.0851\n",
        // Offsets from UTC are taken away; Unix seconds are UTC.
        "<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOLUME>\n"
        "2026-12-01T12:00:00+02:00,1.0850,1.0860,1.0840,1.0855,5\n"
        "1796119260,1.0855,1.0861,1.0850,1.0851,5\n"
        "2026-12-01T22:59-0100,1.0851,1.0851,1.0851,1.0851,5\n",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        // With a shift of 0, the fifth shape's times match only through their offsets: 12:00+02:00
        // is 10:00 UTC, 1796119260 is 20788 days of 86400 seconds plus 36060 seconds, that is
        // 10:01, and 22:59-0100 is 23:59.
        const std::vector<TCandle> candles = ReadCandles(shape, 0);
        EXPECT_EQ(candles, expected) << Describe(candles);
    }
}

TEST(ReadCandles, AShiftMovesEveryTimeAcrossDays) {
    // A shift of -2 * 3600 seconds moves 01:00 of 1 December to 23:00 of 30 November, and 02:00 to
    // midnight.
    const std::vector<TCandle> candles = ReadCandles("20261201 010000;1;1;1;1\n20261201 020000;1;1;1;1\n", -2 * 3600);
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(CandleTimeText(candles[0].Time), "2026-11-30T23:00:00");
    // Passing false gives the form with a blank instead of T and without seconds.
    EXPECT_EQ(CandleTimeText(candles[1].Time, false), "2026-12-01 00:00");
}

TEST(ReadCandles, BadInputIsNamedByItsLine) {
    const std::string header = "Date,Time,Open,High,Low,Close,Volume\n";
    const std::string good = "2026.12.01,10:00,1.0850,1.0860,1.0840,1.0855,1\n";
    // Each case pairs an input with the start of its message, since only a prefix is compared; a
    // byte order mark and blank lines alone count as empty, 1e999 overflows and so is not a number
    // while 1e300 is a number outside the price range, and a leading plus sign is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"", "no candles: the file is empty"},
        {"\xEF\xBB\xBF\n\n  \r\n", "no candles: the file is empty"},
        {header, "no candles after the header"},
        {"hello world\n", "line 1: unknown header \"hello world\""},
        {"Date;Time;Open\n", "line 1: unknown header"},
        {"2026/12/01 10:00:00;1;1;1;1\n", "line 1: unknown candle shape"},
        {"datum,zeit,open,high,low,close\n", "line 1: unknown header \"datum,zeit,open,high,low,close\""},
        {"1.0850,1.0860,1.0840,1.0855\n", "line 1: unknown candle shape"},
        {header + good + "2026.12.01,10:01,1.0850,abc,1.0840,1.0855,1\n", "line 3: high \"abc\" is not a number"},
        {header + good + "2026.12.01,10:01,1.0850,1.0860,1.08.40,1.0855,1\n",
         "line 3: low \"1.08.40\" is not a number"},
        {header + good + "2026.12.01,10:01,1.0850,1.0860,1.0840,nan,1\n", "line 3: close \"nan\" is not a number"},
        {header + good + "2026.12.01,10:01,inf,1.0860,1.0840,1.0855,1\n", "line 3: open \"inf\" is not a number"},
        {header + good + "2026.12.01,10:01,1e999,1.0860,1.0840,1.0855,1\n", "line 3: open \"1e999\" is not a number"},
        {header + good + "2026.12.01,10:01,1e300,1.0860,1.0840,1.0855,1\n",
         "line 3: open \"1e300\" is not a price (from 0.000001 to 1000000000)"},
        {header + good + "2026.12.01,10:01,0,1.0860,1.0840,1.0855,1\n", "line 3: open \"0\" is not a price"},
        {header + good + "2026.12.01,10:01,-1.08,1.0860,1.0840,1.0855,1\n", "line 3: open \"-1.08\" is not a price"},
        {header + good + "2026.12.01,10:01,+1.08,1.0860,1.0840,1.0855,1\n", "line 3: open \"+1.08\" is not a number"},
        {header + good + "2026.12.01,10:01,1.0850,1.0830,1.0840,1.0835,1\n",
         "line 3: high \"1.0830\" is below low \"1.0840\""},
        {header + good + good, "line 3: the candle at 2026-12-01T10:00:00 is not after the one before it"},
        {header + good + "2026.12.01,09:59,1.0850,1.0860,1.0840,1.0855,1\n", "line 3: the candle at 2026-12-01T09:59"},
        {header + good + "2026.02.30,10:00,1.0850,1.0860,1.0840,1.0855,1\n", "line 3: date \"2026.02.30\" is not"},
        {header + good + "2026.12.01,24:00,1.0850,1.0860,1.0840,1.0855,1\n", "line 3: time \"24:00\" is not hh:mm"},
        {header + good + "2026.12.01,10:01,1.0850,1.0860,1.0840\n", "line 3: expected 7 fields, found 5"},
        {header + "\n" + good + "2026.12.01,10:01" + std::string(5000, ',') + "\n",
         "line 4: the line is longer than 4096 characters"},
        {header + good + "2026.12.01,10:01" + std::string(40, ',') + "\n", "line 3: expected 7 fields, found more"},
        {"20261201 100000;1.0850;1.0860;1.0840;1.0855;0\n20261301 100100;1;1;1;1;0\n",
         "line 2: date and time \"20261301 100100\" are not YYYYMMDD hhmmss"},
        {"time,open,high,low,close\n2026-12-01T10:00:00+25:00,1,1,1,1\n",
         "line 2: time \"2026-12-01T10:00:00+25:00\" is not an ISO date-time"},
        {"time,open,high,low,close\n2026-12-01T10:00:00 extra,1,1,1,1\n", "line 2: time \"2026-12-01T10:00:00 extra\""},
        {"time,open,high,low,close\n99999999999999999999,1,1,1,1\n", "line 2: time \"99999999999999999999\""},
        {"2026.12.01,10:00,1,1,1,1,1,1\n", "line 1: expected 6 or 7 fields, found 8"},
    };
    for (const auto& [text, message] : cases) {
        // Only the first 200 characters go into the trace, as some inputs run past 5000.
        SCOPED_TRACE(text.substr(0, 200));
        try {
            // The result is dropped: returning at all counts as a failure.
            ReadCandles(text, 0);
            ADD_FAILURE() << "no failure";
        } catch (const TFailure& failure) {
            EXPECT_TRUE(failure.Message().startsWith(QString::fromStdString(message))) << failure.what();
        }
    }
}

TEST(ReadCandles, TimesStayWithinTheYearsADateCanShow) {
    // 9999-12-31 23:00 is accepted unshifted, but two hours later lies past the last day a date
    // can show, and an hour before 0001-01-01 lies before the first, so both throw.
    EXPECT_EQ(ReadCandles("99991231 230000;1;1;1;1\n", 0).front().Time,
              DayCountOfCivil(9999, 12, 31) * SecondsPerDay + 23 * 3600);
    EXPECT_THROW(ReadCandles("99991231 230000;1;1;1;1\n", 2 * 3600), TFailure);
    EXPECT_THROW(ReadCandles("00010101 000000;1;1;1;1\n", -3600), TFailure);
    EXPECT_EQ(CandleTimeText(DayCountOfCivil(1, 1, 1) * SecondsPerDay), "0001-01-01T00:00:00");
    // One second before 0 reads 29 December 1899 23:59:59, so time 0 is midnight of 30 December
    // 1899, and negative times still get a text.
    EXPECT_EQ(CandleTimeText(-1), "1899-12-29T23:59:59");
}

} // namespace

#pragma once

// Price candles as trading platforms export them, read from untrusted bytes. Times are seconds since
// 30 December 1899 00:00 (the program's day 0), in the time the file's candles are written in plus a shift.

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

struct TCandle {
    std::int64_t Time = 0; // when the candle opens
    double Open = 0;
    double High = 0;
    double Low = 0;
    double Close = 0;

    bool operator==(const TCandle&) const = default;
};

inline constexpr std::int64_t SecondsPerDay = 86400;
// Prices outside this range are taken for damaged data: no currency pair is quoted there.
inline constexpr double LowestCandlePrice = 1e-6;
inline constexpr double HighestCandlePrice = 1e9;
// A candle file is read whole; beyond this it is refused rather than filling the memory.
inline constexpr std::int64_t MaxCandleFileBytes = std::int64_t{1} << 30;
inline constexpr std::size_t MaxCandleLineBytes = 4096;

// Reads candles in any of the shapes the content shows:
//   Date,Time,Open,High,Low,Close[,Volume]   dates 2026.12.01 (or - or /), times 10:00[:00], header optional;
//   20261201 100000;1.0850;1.0860;1.0840;1.0855[;0]   the dense form, ';' between the fields;
//   time,open,high,low,close[,...]   header line, ISO date-times (2026-12-01T10:00[:00], "Z" or an offset from
//                                    UTC, which is then taken away) or Unix seconds.
// A UTF-8 byte order mark, CR LF line ends and empty lines are accepted. shiftSeconds is added to every time.
// The candles come back in time order, each after the one before. Throws TFailure naming the line (counted
// from 1) for an unknown shape, a malformed date, time or number, a price out of range, high below low, a time
// not after the previous candle's, an over-long line, and for a file without candles.
std::vector<TCandle> ReadCandles(std::string_view bytes, std::int64_t shiftSeconds);

// ReadCandles on the file at path, its name in front of every message. Throws TFailure.
std::vector<TCandle> ReadCandleFile(const QString& path, std::int64_t shiftSeconds);

// Seconds since day 0 as YYYY-MM-DDThh:mm:ss (the seconds dropped when zero is not wanted: withSeconds false
// gives YYYY-MM-DD hh:mm).
QString CandleTimeText(std::int64_t time, bool withSeconds = true);

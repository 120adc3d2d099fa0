#pragma once

// Dates as records and data files hold them: days counted from 30 December 1899 (day 0). A data file may also
// carry a fraction of a day, which is a time of day.

#include <QDate>

#include <cstdint>
#include <optional>

// The day counts a date can be shown for: 1 January 0001 to 31 December 9999.
inline constexpr double FirstDateDay = -693593.0;
inline constexpr double LastDateDay = 2958465.0;

// The date of the whole day of days, its fraction dropped; none for what is no number or lies outside
// FirstDateDay..LastDateDay.
std::optional<QDate> DateOfDayCount(double days);

// The day count of a valid date.
qint64 DayCountOf(QDate date);

// 1 January 1970, where Unix time counts from.
inline constexpr std::int64_t UnixEpochDay = 25569;

// The day count of a calendar date, proleptic Gregorian, any year, by plain arithmetic: for readers that convert
// many dates (a year of one-minute candles).
std::int64_t DayCountOfCivil(std::int64_t year, int month, int day);

struct TCivilDate {
    std::int64_t Year;
    int Month;
    int Day;
};
// The calendar date of a day count, proleptic Gregorian; the inverse of DayCountOfCivil.
TCivilDate CivilOfDayCount(std::int64_t dayCount);

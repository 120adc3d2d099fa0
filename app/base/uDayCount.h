#pragma once

// Dates as records and data files hold them: days counted from 30 December 1899 (day 0). A data file may also
// carry a fraction of a day, which is a time of day.

#include <QDate>

#include <optional>

// The day counts a date can be shown for: 1 January 0001 to 31 December 9999.
inline constexpr double FirstDateDay = -693593.0;
inline constexpr double LastDateDay = 2958465.0;

// The date of the whole day of days, its fraction dropped; none for what is no number or lies outside
// FirstDateDay..LastDateDay.
std::optional<QDate> DateOfDayCount(double days);

// The day count of a valid date.
qint64 DayCountOf(QDate date);

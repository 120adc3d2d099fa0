/*
 * Converts between dates and day counts from 30 December 1899: QDate arithmetic for single values,
 * and a closed-form proleptic Gregorian calculation in 400-year eras for bulk conversion, both
 * anchored on UnixEpochDay.
 */
#include "uDayCount.h"

#include <cmath>

namespace {

QDate DayZero() {
    return {1899, 12, 30};
}

} // namespace

std::optional<QDate> DateOfDayCount(double days) {
    // The negated range test also rejects NaN; std::trunc rounds toward zero, so -1.5 gives day
    // -1, which is 29 December 1899.
    if (!(days >= FirstDateDay && days <= LastDateDay)) {
        return std::nullopt;
    }
    return DayZero().addDays(static_cast<qint64>(std::trunc(days)));
}

qint64 DayCountOf(QDate date) {
    return DayZero().daysTo(date);
}

// Whole eras of 400 years, after Howard Hinnant's days_from_civil and civil_from_days.
std::int64_t DayCountOfCivil(std::int64_t year, int month, int day) {
    // January and February count as the last months of the previous year, so a leap day falls at a
    // year's end; 1970-01-01 gives y 1969, era 4 and dayOfEra 135080, and the result is exactly
    // UnixEpochDay.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + UnixEpochDay;
}

TCivilDate CivilOfDayCount(std::int64_t dayCount) {
    const std::int64_t z = dayCount - UnixEpochDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

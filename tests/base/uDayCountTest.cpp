// Day counts: the dates records and data files hold, both ways, and the days no date can be shown for.

#include "uDayCount.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

TEST(DayCount, CountsFromTheLastDaysOf1899BothWays) {
    const struct {
        double Days;
        QDate Date;
    } cases[] = {
        {0.0, QDate(1899, 12, 30)},       {1.0, QDate(1899, 12, 31)},    {2.0, QDate(1900, 1, 1)},
        {37472.0, QDate(2002, 8, 4)},     {-1.0, QDate(1899, 12, 29)},   {-693593.0, QDate(1, 1, 1)},
        {2958465.0, QDate(9999, 12, 31)}, {36526.75, QDate(2000, 1, 1)}, {-0.5, QDate(1899, 12, 30)},
        {-693592.5, QDate(1, 1, 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateOfDayCount(c.Days), std::optional<QDate>(c.Date)) << c.Days;
        if (c.Days == static_cast<double>(static_cast<qint64>(c.Days))) {
            EXPECT_EQ(DayCountOf(c.Date), static_cast<qint64>(c.Days)) << c.Days;
        }
    }
}

TEST(DayCount, NoDateBeyondTheYears1To9999NorForWhatIsNoNumber) {
    constexpr double Inf = std::numeric_limits<double>::infinity();
    for (const double days : {-693593.5, -693594.0, 2958465.5, 2958466.0, 1e300, -1e300, Inf, -Inf,
                              std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(DateOfDayCount(days), std::nullopt) << days;
    }
}

// The arithmetic calendar the candle reader uses agrees with the dates' own, day by day across all the years a
// date can show (and its leap years and century rules with them), and comes back through its inverse.
TEST(DayCount, ArithmeticCalendarAgreesWithTheDates) {
    for (QDate date(1, 1, 1); date <= QDate(9999, 12, 31); date = date.addDays(1)) {
        const std::int64_t days = DayCountOfCivil(date.year(), date.month(), date.day());
        ASSERT_EQ(days, DayCountOf(date)) << date.toString(Qt::ISODate).toStdString();
        const TCivilDate civil = CivilOfDayCount(days);
        ASSERT_EQ(QDate(static_cast<int>(civil.Year), civil.Month, civil.Day), date) << days;
    }
    EXPECT_EQ(DayCountOfCivil(1970, 1, 1), UnixEpochDay);
    // Beyond what a date shows, the arithmetic goes on: year 0 and 10000.
    EXPECT_EQ(DayCountOfCivil(0, 12, 31), DayCountOfCivil(1, 1, 1) - 1);
    EXPECT_EQ(CivilOfDayCount(DayCountOfCivil(10000, 2, 29)).Day, 29);
}

} // namespace

#include "uDayCount.h"

#include <cmath>

namespace {

QDate DayZero() {
    return {1899, 12, 30};
}

} // namespace

std::optional<QDate> DateOfDayCount(double days) {
    if (!(days >= FirstDateDay && days <= LastDateDay)) {
        return std::nullopt;
    }
    return DayZero().addDays(static_cast<qint64>(std::trunc(days)));
}

qint64 DayCountOf(QDate date) {
    return DayZero().daysTo(date);
}

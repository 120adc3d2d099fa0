// Judging saved signals against price candles: one order against a few hand-made candles per case, the orders
// of a history in time order, and the summary's figures.

#include "uDayCount.h"
#include "uTrackRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Times are whole seconds: a day count times SecondsPerDay, plus hours of 3600 seconds.
constexpr std::int64_t Hour = 3600;
// 2026-12-01 00:00, a Tuesday.
const std::int64_t Start = DayCountOfCivil(2026, 12, 1) * SecondsPerDay;

// A candle opening at Start plus hours.
TCandle At(double hours, double open, double high, double low, double close) {
    // Rounding to whole seconds keeps fractional hours exact: 23.99 hours is 86364 seconds, 36
    // seconds before a 24-hour expiry.
    return {Start + std::llround(hours * Hour), open, high, low, close};
}

// Fields are side, entry, stop, limit. The test's buy and sell each risk 20 pips to win 40.
TOrder Buy(double entry, double stop, double limit) {
    return {TOrderSide::Buy, entry, stop, limit};
}

TOrder Sell(double entry, double stop, double limit) {
    return {TOrderSide::Sell, entry, stop, limit};
}

// JudgeOrder gets the placing time, the candles, a 24-hour expiry and the pip size. A buy fills on
// a candle whose low reaches the entry, and a sell on one whose high does. Pips run from entry to
// exit: (1.1040 - 1.1000) / 0.0001 = 40 at the buy's limit, and -20 at either stop.
TEST(JudgeOrder, EachCaseByTheRules) {
    struct TCase {
        const char* Name;
        TOrder Order;
        double PlacedHours;
        std::vector<TCandle> Candles;
        TOrderResult Result;
        std::optional<double> Pips;
        std::optional<int> Filled; // index of the candle
        std::optional<int> Closed;
        bool Ambiguous;
        // The pip size for cases that give none: that of four-decimal pairs.
        double Pip = 0.0001;
    };
    const TOrder buy = Buy(1.1000, 1.0980, 1.1040);
    const TOrder sell = Sell(1.1000, 1.1020, 1.0960);
    // Within one candle the order of prices is unknown. A limit reached in the fill candle is not
    // taken there and is flagged ambiguous. A stop reached there is taken, and flagged only when
    // the limit was reached too. A gap through the stop exits at the open: (1.1000 - 1.1035) /
    // 0.0001 = -35 for the sell. An order still open is valued at the last close, so 1.1012 gives
    // 12.
    const TCase cases[] = {
        {"filled, then the limit",
         buy,
         0,
         {At(0, 1.1010, 1.1015, 1.1005, 1.1010), At(1, 1.1010, 1.1012, 1.0995, 1.1000),
          At(2, 1.1000, 1.1045, 1.0990, 1.1040)},
         TOrderResult::Won,
         40,
         1,
         2,
         false},
        {"filled, then the stop",
         sell,
         0,
         {At(0, 1.0990, 1.1002, 1.0985, 1.0995), At(1, 1.1005, 1.1025, 1.1000, 1.1010)},
         TOrderResult::Lost,
         -20,
         0,
         1,
         false},
        {"never filled and expiring: the candle at the expiry plays no part",
         buy,
         0,
         {At(0, 1.1010, 1.1015, 1.1005, 1.1010), At(23.5, 1.1010, 1.1015, 1.1001, 1.1010),
          At(24, 1.1010, 1.1010, 1.0900, 1.0950)},
         TOrderResult::Expired,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false},
        {"a fill just before the expiry counts",
         buy,
         0,
         {At(0, 1.1010, 1.1015, 1.1005, 1.1010), At(23.99, 1.1010, 1.1010, 1.0995, 1.1000),
          At(48, 1.1000, 1.1041, 1.0990, 1.1040)},
         TOrderResult::Won,
         40,
         1,
         2,
         false},
        {"entry and stop in one candle: a loss at the stop",
         buy,
         0,
         {At(0, 1.1010, 1.1015, 1.0970, 1.0975), At(1, 1.0975, 1.1050, 1.0970, 1.1045)},
         TOrderResult::Lost,
         -20,
         0,
         0,
         false},
        {"the fill candle reaches the limit: not taken there, ambiguous",
         buy,
         0,
         {At(0, 1.1010, 1.1045, 1.0995, 1.1020), At(1, 1.1020, 1.1041, 1.1010, 1.1030)},
         TOrderResult::Won,
         40,
         0,
         1,
         true},
        {"the fill candle reaches entry, stop and limit: a loss, ambiguous",
         sell,
         0,
         {At(0, 1.0990, 1.1030, 1.0950, 1.1000)},
         TOrderResult::Lost,
         -20,
         0,
         0,
         true},
        {"both exits in one later candle: the stop, ambiguous",
         buy,
         0,
         {At(0, 1.1005, 1.1010, 1.0999, 1.1000), At(1, 1.1000, 1.1050, 1.0970, 1.1000)},
         TOrderResult::Lost,
         -20,
         0,
         1,
         true},
        {"a gap through the stop closes at the open",
         sell,
         0,
         {At(0, 1.0990, 1.1002, 1.0985, 1.0995), At(1, 1.1035, 1.1040, 1.1030, 1.1032)},
         TOrderResult::Lost,
         -35,
         0,
         1,
         false},
        {"a buy's gap below the stop",
         buy,
         0,
         {At(0, 1.1005, 1.1010, 1.0999, 1.1000), At(1, 1.0950, 1.0960, 1.0940, 1.0955)},
         TOrderResult::Lost,
         -50,
         0,
         1,
         false},
        {"open at the end: valued at the last close",
         buy,
         0,
         {At(0, 1.1005, 1.1010, 1.0999, 1.1000), At(1, 1.1000, 1.1020, 1.0990, 1.1012)},
         TOrderResult::Open,
         12,
         0,
         std::nullopt,
         false},
        {"unfilled at the end, before the expiry",
         sell,
         0,
         {At(0, 1.0990, 1.0999, 1.0985, 1.0995), At(1, 1.0995, 1.0998, 1.0980, 1.0990)},
         TOrderResult::Unfilled,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false},
        {"the walk starts at the first candle at or after the order's time",
         buy,
         0.5,
         {At(0, 1.1000, 1.1050, 1.0900, 1.1000), At(1, 1.1010, 1.1015, 1.1005, 1.1010)},
         TOrderResult::Unfilled,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false},
        {"placed as the last candle opens",
         buy,
         1,
         {At(0, 1.1010, 1.1015, 1.1005, 1.1010), At(1, 1.1010, 1.1015, 1.0995, 1.1003)},
         TOrderResult::Open,
         3,
         1,
         std::nullopt,
         false},
        {"placed before the first candle",
         buy,
         -0.25,
         {At(0, 1.1000, 1.1050, 1.0900, 1.1000)},
         TOrderResult::NotJudged,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false},
        {"placed after the last candle opens",
         buy,
         1.5,
         {At(0, 1.1000, 1.1050, 1.0900, 1.1000), At(1, 1.1000, 1.1050, 1.0900, 1.1000)},
         TOrderResult::NotJudged,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false},
        {"a 2-decimal pair: pips of 0.01",
         Buy(150.00, 149.80, 150.40),
         0,
         {At(0, 150.10, 150.20, 149.95, 150.05), At(5, 150.05, 150.45, 150.00, 150.30)},
         TOrderResult::Won,
         40,
         0,
         1,
         false,
         PipSize(2)},
        {"a 2-decimal sell stopped",
         Sell(150.00, 150.25, 149.50),
         0,
         {At(0, 149.90, 150.05, 149.85, 150.00), At(1, 150.00, 150.30, 149.90, 150.20)},
         TOrderResult::Lost,
         -25,
         0,
         1,
         false,
         PipSize(2)},
    };
    // The walk begins at the first candle opening at or after the placing time, so at 0.5 hours
    // the wide candle at 0 is skipped. An order placed before the first candle, or after the last
    // one opens, is NotJudged; one placed exactly as the last opens is judged.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TJudgement j =
            JudgeOrder(c.Order, Start + std::llround(c.PlacedHours * Hour), c.Candles, 24 * Hour, c.Pip);
        // Compared by name so that a failure prints readable results.
        EXPECT_EQ(OrderResultName(j.Result), OrderResultName(c.Result));
        // Pips are compared exactly, so JudgeOrder must round away the binary noise of differences
        // such as 1.1040 - 1.1000.
        EXPECT_EQ(j.Pips, c.Pips) << "noise of the price difference is rounded away";
        // Turns a case's candle index into that candle's opening time, the form in which Filled
        // and Closed are reported.
        auto time = [&](std::optional<int> index) {
            return index ? std::optional(c.Candles[static_cast<std::size_t>(*index)].Time) : std::nullopt;
        };
        EXPECT_EQ(j.Filled, time(c.Filled));
        EXPECT_EQ(j.Closed, time(c.Closed));
        EXPECT_EQ(j.Ambiguous, c.Ambiguous);
    }
}

// A fifth or third decimal does not change the pip: 4 and 5 decimals give 0.0001, and 2 and 3 give
// 0.01.
TEST(JudgeOrder, PipSizeFollowsTheDecimals) {
    EXPECT_EQ(PipSize(4), 0.0001);
    EXPECT_EQ(PipSize(5), 0.0001);
    EXPECT_EQ(PipSize(2), 0.01);
    EXPECT_EQ(PipSize(3), 0.01);
}

// A record on the given day of the test month. The buy entry has its stop 20 pips below and its
// limit 40 above; the sell entry has its stop 20 above and its limit 40 below.
TTrackInput Record(int day, const char* time, double buy, double sell = 1.1100) {
    return {static_cast<double>(DayCountOfCivil(2026, 12, day)),
            QString::fromLatin1(time),
            buy,
            buy - 0.0020,
            buy + 0.0040,
            sell,
            sell + 0.0020,
            sell - 0.0040};
}

// Each record becomes a buy and a sell order, sorted by day, then time of day, with buy before
// sell, whatever the input order. A record that cannot be judged stays in the list with both sides
// NotJudged. The cases are: no sell price, a price far outside any pair's range, a NaN stop, a
// time that is not a time, and a day after the last candle.
TEST(TrackOrders, TimeOrderBuyBeforeSellAndRecordsThatAreNotJudged) {
    // Two flat candles, at the first day's start and 72 hours later, span the days the judged
    // records fall on.
    const std::vector<TCandle> candles{At(0, 1.1000, 1.1001, 1.0999, 1.1000), At(72, 1.1000, 1.1001, 1.0999, 1.1000)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TTrackInput badStop = Record(2, "1200", 1.1000);
    badStop.SellStop = nan;
    // As a history holds them: newest first.
    const std::vector<TTrackInput> records{
        Record(3, "0930", 1.1000, 0), // no sell signal: the record is not judged
        Record(2, "1300", 1e300),     // no price a pair trades at
        badStop,
        Record(2, "930", 1.1000),
        Record(2, "9x", 1.1000), // no time of day: first in its day
        Record(1, "1015", 1.1000),
        Record(9, "1000", 1.1000), // after the last candle
    };
    const std::vector<TTrackedOrder> orders = TrackOrders(records, candles, 24 * Hour, 0.0001);
    struct TExpected {
        int Day;
        const char* Time;
        TOrderSide Side;
        bool Judged;
    };
    // The record given as 930 reads back as 0930, and the one without a time of day sorts first in
    // its day.
    const TExpected expected[] = {
        {1, "1015", TOrderSide::Buy, true},  {1, "1015", TOrderSide::Sell, true},
        {2, "9x", TOrderSide::Buy, false},   {2, "9x", TOrderSide::Sell, false},
        {2, "0930", TOrderSide::Buy, true},  {2, "0930", TOrderSide::Sell, true},
        {2, "1200", TOrderSide::Buy, false}, {2, "1200", TOrderSide::Sell, false},
        {2, "1300", TOrderSide::Buy, false}, {2, "1300", TOrderSide::Sell, false},
        {3, "0930", TOrderSide::Buy, false}, {3, "0930", TOrderSide::Sell, false},
        {9, "1000", TOrderSide::Buy, false}, {9, "1000", TOrderSide::Sell, false},
    };
    ASSERT_EQ(orders.size(), std::size(expected));
    for (std::size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(orders[i].Day, DayCountOfCivil(2026, 12, expected[i].Day));
        EXPECT_EQ(orders[i].Time, QString::fromLatin1(expected[i].Time));
        EXPECT_EQ(orders[i].Order.Side, expected[i].Side);
        EXPECT_EQ(orders[i].Judgement.Result != TOrderResult::NotJudged, expected[i].Judged);
    }
    // orders[4] is the buy of the 0930 record; its placing time is its day's start plus 9 hours 30
    // minutes.
    EXPECT_EQ(orders[4].Placed, (DayCountOfCivil(2026, 12, 2)) * SecondsPerDay + 9 * Hour + 30 * 60);
}

// An order carrying only a judgement; its other fields keep their defaults.
TTrackedOrder Judged(TOrderResult result, std::optional<double> pips, bool ambiguous = false) {
    TTrackedOrder order;
    order.Judgement.Result = result;
    order.Judgement.Pips = pips;
    order.Judgement.Ambiguous = ambiguous;
    return order;
}

// The two NotJudged orders are left out of Judged, which gives 8. Filled counts won, lost and
// open, which gives 6. WinRate is won over won plus lost: 2 / 5 = 0.4. The averages are (40 + 30)
// / 2 = 35 and (-20 - 20 - 35) / 3 = -25. Expectancy is 0.4 * 35 + 0.6 * -25 = -1, and the profit
// factor is 70 / 75.
TEST(SummarizeOrders, FiguresOfAMixedRecord) {
    using R = TOrderResult;
    const std::vector<TTrackedOrder> orders{
        Judged(R::Won, 40),
        Judged(R::Lost, -20),
        Judged(R::NotJudged, std::nullopt),
        Judged(R::Expired, std::nullopt),
        Judged(R::Lost, -20, true),
        Judged(R::Open, 12),
        Judged(R::Won, 30, true),
        Judged(R::Unfilled, std::nullopt),
        Judged(R::Lost, -35),
        Judged(R::NotJudged, std::nullopt),
    };
    const TTrackSummary s = SummarizeOrders(orders);
    EXPECT_EQ(s.Judged, 8);
    EXPECT_EQ(s.Filled, 6);
    EXPECT_EQ(s.Won, 2);
    EXPECT_EQ(s.Lost, 3);
    EXPECT_EQ(s.Open, 1);
    EXPECT_EQ(s.Expired, 1);
    EXPECT_EQ(s.Unfilled, 1);
    EXPECT_EQ(s.NotJudged, 2);
    EXPECT_EQ(s.Ambiguous, 2);
    EXPECT_EQ(s.WinRate, 0.4);
    EXPECT_EQ(s.AverageWin, 35);
    EXPECT_EQ(s.AverageLoss, -25);
    EXPECT_EQ(s.Expectancy, -1);
    ASSERT_TRUE(s.ProfitFactor);
    EXPECT_DOUBLE_EQ(*s.ProfitFactor, 70.0 / 75.0);
    // 40 - 20 - 20 + 12 + 30 - 35 = 7.
    EXPECT_EQ(s.TotalPips, 7) << "won, lost and open";
    // The losses second and fifth in the list form one run of 2, with the NotJudged and Expired
    // orders between them.
    EXPECT_EQ(s.LongestLosingRun, 2) << "orders that did not fill do not break a run";
}

// With no orders, every ratio is empty and TotalPips is 0. With one win and one open order, the
// win rate is 1 because the open order is not decided. No profit factor or average loss exists
// without a loss, and the open order's -3 still counts in the total: 10 - 3 = 7.
TEST(SummarizeOrders, NoDecidedOrdersNoLossesNoOrders) {
    using R = TOrderResult;
    const TTrackSummary none = SummarizeOrders({});
    EXPECT_EQ(none.Judged, 0);
    EXPECT_FALSE(none.WinRate || none.AverageWin || none.AverageLoss || none.Expectancy || none.ProfitFactor);
    EXPECT_EQ(none.TotalPips, 0);

    const std::vector<TTrackedOrder> winsOnly{Judged(R::Won, 10), Judged(R::Open, -3)};
    const TTrackSummary wins = SummarizeOrders(winsOnly);
    EXPECT_EQ(wins.WinRate, 1);
    EXPECT_FALSE(wins.ProfitFactor) << "no profit factor without a loss";
    EXPECT_FALSE(wins.AverageLoss);
    EXPECT_EQ(wins.TotalPips, 7);
}

} // namespace

/*
 * Turns saved signal records into buy and sell orders, judges each order against the price candles
 * and sums up the outcomes. TrackOrders parses each record's day and hhnn time into seconds and
 * stably sorts the records into time order. It then builds a buy and a sell order per record and
 * passes only records with a time and six tradable prices to JudgeOrder. JudgeOrder walks the
 * candles from the placement time, first looking for a fill and then for the stop or limit, and
 * uses the candle predicates and Close to set the result and pips. SummarizeOrders counts the
 * results in the order given and derives rates and averages from the won and lost pips.
 */
#include "uTrackRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {

bool IsBuy(const TOrder& order) {
    return order.Side == TOrderSide::Buy;
}

bool ReachesEntry(const TOrder& order, const TCandle& candle) {
    return IsBuy(order) ? candle.Low <= order.Entry : candle.High >= order.Entry;
}

// The stop also counts as reached when the candle opens beyond it, which covers a gap past the
// stop even if the low or high alone would not show it.
bool ReachesStop(const TOrder& order, const TCandle& candle) {
    return IsBuy(order) ? candle.Low <= order.Stop || candle.Open <= order.Stop
                        : candle.High >= order.Stop || candle.Open >= order.Stop;
}

bool OpensBeyondStop(const TOrder& order, const TCandle& candle) {
    return IsBuy(order) ? candle.Open <= order.Stop : candle.Open >= order.Stop;
}

bool ReachesLimit(const TOrder& order, const TCandle& candle) {
    return IsBuy(order) ? candle.High >= order.Limit : candle.Low <= order.Limit;
}

void Close(TJudgement& judgement, const TOrder& order, TOrderResult result, double exit, std::int64_t time,
           double pip) {
    judgement.Result = result;
    judgement.Exit = exit;
    judgement.Closed = time;
    // Pips are positive when the exit favours the side. For example, a buy at entry 1.1000 leaving
    // at 1.0980 with pip 0.0001 gives about -19.9999999, which RoundPips turns into -20.
    judgement.Pips = RoundPips((IsBuy(order) ? exit - order.Entry : order.Entry - exit) / pip);
}

// The record's time of day in seconds: one to four digits hhnn, hours below 24 and minutes below 60.
std::optional<std::int64_t> SecondsOfRecordTime(const QString& text) {
    const QString digits = text.trimmed();
    // Empty text and text of more than four characters are rejected before any digit is read.
    if (digits.isEmpty() || digits.size() > 4) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    // For example, "930" gives 9 hours and 30 minutes, which is 34200 seconds; "960" and "2400"
    // fail here because minutes above 59 and hours above 23 are refused.
    if (value / 100 > 23 || value % 100 > 59) {
        return std::nullopt;
    }
    return (value / 100) * 3600 + (value % 100) * 60;
}

// A price a pair can trade at; beyond the candles' range the pips of an order would overflow.
bool Tradable(double price) {
    // NaN and infinities fail isfinite, and zero or negative prices are refused as well.
    return std::isfinite(price) && price > 0 && price <= HighestCandlePrice;
}

} // namespace

QString OrderResultName(TOrderResult result) {
    switch (result) {
    case TOrderResult::Won:
        return QStringLiteral("won");
    case TOrderResult::Lost:
        return QStringLiteral("lost");
    case TOrderResult::Open:
        return QStringLiteral("open");
    case TOrderResult::Expired:
        return QStringLiteral("expired");
    case TOrderResult::Unfilled:
        return QStringLiteral("unfilled");
    case TOrderResult::NotJudged:
        break;
    }
    return QStringLiteral("not judged");
}

QString OrderSideName(TOrderSide side) {
    return side == TOrderSide::Buy ? QStringLiteral("buy") : QStringLiteral("sell");
}

double PipSize(int decimals) {
    return decimals >= 4 ? 0.0001 : 0.01;
}

// Rounding to a millionth is done by scaling, so 19.9999999 becomes 20.
double RoundPips(double pips) {
    // Beyond 2^53 millionths there is no noise left to round away.
    return std::abs(pips) < 9e9 ? std::round(pips * 1e6) / 1e6 : pips;
}

TJudgement JudgeOrder(const TOrder& order, std::int64_t placed, std::span<const TCandle> candles,
                      std::int64_t expireSeconds, double pip) {
    TJudgement judgement;
    // An order placed outside the span of candle times keeps the default judgement, NotJudged.
    if (candles.empty() || placed < candles.front().Time || placed > candles.back().Time) {
        return judgement;
    }
    // This finds the first candle opening at or after placed; it cannot be end because placed is
    // at most the last candle's time.
    auto candle = std::lower_bound(candles.begin(), candles.end(), placed,
                                   [](const TCandle& c, std::int64_t time) { return c.Time < time; });
    // Once Filled is set, the loop's increment still runs before the condition fails, so the
    // second loop starts at the candle after the fill candle.
    for (; candle != candles.end() && !judgement.Filled; ++candle) {
        // Expiry is checked only before a fill and is measured from the placement time to the
        // candle's open time. For example, with expireSeconds 3600, a candle 3600 seconds after
        // placement expires the order.
        if (candle->Time - placed >= expireSeconds) {
            judgement.Result = TOrderResult::Expired;
            return judgement;
        }
        if (!ReachesEntry(order, *candle)) {
            continue;
        }
        judgement.Filled = candle->Time;
        // The fill candle marks the order ambiguous when it reaches the limit, even though the
        // limit is never taken in that candle.
        judgement.Ambiguous = ReachesLimit(order, *candle);
        // A stop reached in the fill candle always closes at the stop price, even when the candle
        // opened beyond it.
        if (ReachesStop(order, *candle)) {
            Close(judgement, order, TOrderResult::Lost, order.Stop, candle->Time, pip);
            return judgement;
        }
    }
    // An optional tests for presence, so a fill at time 0 still counts as filled.
    if (!judgement.Filled) {
        judgement.Result = TOrderResult::Unfilled;
        return judgement;
    }
    for (; candle != candles.end(); ++candle) {
        const bool stop = ReachesStop(order, *candle);
        const bool limit = ReachesLimit(order, *candle);
        if (!stop && !limit) {
            continue;
        }
        judgement.Ambiguous = judgement.Ambiguous || (stop && limit);
        // A gap beyond the stop closes at the candle's open, which is worse than the stop price;
        // this test comes before the plain stop test for that reason.
        if (OpensBeyondStop(order, *candle)) {
            Close(judgement, order, TOrderResult::Lost, candle->Open, candle->Time, pip);
        } else if (stop) {
            Close(judgement, order, TOrderResult::Lost, order.Stop, candle->Time, pip);
        } else {
            Close(judgement, order, TOrderResult::Won, order.Limit, candle->Time, pip);
        }
        return judgement;
    }
    // Still open at the end: valued at the last close, not closed.
    Close(judgement, order, TOrderResult::Open, candles.back().Close, candles.back().Time, pip);
    judgement.Closed.reset();
    return judgement;
}

std::vector<TTrackedOrder> TrackOrders(std::span<const TTrackInput> records, std::span<const TCandle> candles,
                                       std::int64_t expireSeconds, double pip) {
    struct TPlaced {
        const TTrackInput* Record;
        std::optional<std::int64_t> Time;
    };
    // Each entry points into records, so records must outlive the sort and the loop that reads it.
    std::vector<TPlaced> placed;
    placed.reserve(records.size());
    for (const TTrackInput& record : records) {
        std::optional<std::int64_t> time;
        const std::optional<std::int64_t> clock = SecondsOfRecordTime(record.Time);
        // Whole days the candles can hold; a fraction a file may carry is dropped, as the table drops it.
        if (clock && std::isfinite(record.Day) && std::abs(record.Day) < 1e7) {
            // The day is floored, so 45000.75 counts as day 45000, and -1.5 counts as day -2.
            time = static_cast<std::int64_t>(std::floor(record.Day)) * SecondsPerDay + *clock;
        }
        placed.push_back({&record, time});
    }
    // Time order: by day, a record without a time of day first in its day, then by time; else the history's order.
    auto key = [](const TPlaced& p) {
        // A non-finite day sorts before every finite day.
        const double day = std::isfinite(p.Record->Day) ? std::floor(p.Record->Day) : -HUGE_VAL;
        // Because false sorts before true, a record without a time sorts ahead of the timed
        // records of its day.
        return std::tuple(day, p.Time.has_value(), p.Time.value_or(0));
    };
    // A stable sort keeps the history's order for equal keys.
    std::stable_sort(placed.begin(), placed.end(),
                     [&key](const TPlaced& a, const TPlaced& b) { return key(a) < key(b); });

    std::vector<TTrackedOrder> orders;
    orders.reserve(placed.size() * 2);
    for (const TPlaced& p : placed) {
        const TTrackInput& r = *p.Record;
        const std::array prices{r.BuySig, r.BuyStop, r.BuyLimit, r.SellSig, r.SellStop, r.SellLimit};
        // If any one of the six prices is not tradable, both orders of the record stay NotJudged.
        const bool judged = p.Time && std::all_of(prices.begin(), prices.end(), Tradable);
        // A parsable time is padded, so " 930" becomes "0930"; any other text is kept exactly as
        // stored.
        const QString time = SecondsOfRecordTime(r.Time) ? r.Time.trimmed().rightJustified(4, u'0') : r.Time;
        for (const TOrder& order : {TOrder{TOrderSide::Buy, r.BuySig, r.BuyStop, r.BuyLimit},
                                    TOrder{TOrderSide::Sell, r.SellSig, r.SellStop, r.SellLimit}}) {
            TTrackedOrder tracked{p.Time, r.Day, time, order, {}};
            if (judged) {
                tracked.Judgement = JudgeOrder(order, *p.Time, candles, expireSeconds, pip);
            }
            orders.push_back(std::move(tracked));
        }
    }
    return orders;
}

TTrackSummary SummarizeOrders(std::span<const TTrackedOrder> orders) {
    TTrackSummary summary;
    double wonPips = 0;
    double lostPips = 0;
    int run = 0;
    for (const TTrackedOrder& order : orders) {
        const TJudgement& j = order.Judgement;
        summary.Ambiguous += j.Ambiguous ? 1 : 0;
        switch (j.Result) {
        case TOrderResult::Won:
            ++summary.Won;
            // Close sets Pips for every won, lost and open result, so this dereference holds for
            // judgements made by JudgeOrder.
            wonPips += *j.Pips;
            // Only a win ends a losing run; open, expired, unfilled and unjudged orders leave the
            // run as it is.
            run = 0;
            break;
        case TOrderResult::Lost:
            ++summary.Lost;
            lostPips += *j.Pips;
            summary.LongestLosingRun = std::max(summary.LongestLosingRun, ++run);
            break;
        case TOrderResult::Open:
            ++summary.Open;
            // Open pips are added to the total only and never to the averages, the expectancy or
            // the profit factor.
            summary.TotalPips += *j.Pips;
            break;
        case TOrderResult::Expired:
            ++summary.Expired;
            break;
        case TOrderResult::Unfilled:
            ++summary.Unfilled;
            break;
        case TOrderResult::NotJudged:
            ++summary.NotJudged;
            break;
        }
    }
    // Judged also counts expired and unfilled orders.
    summary.Judged = static_cast<int>(orders.size()) - summary.NotJudged;
    summary.Filled = summary.Won + summary.Lost + summary.Open;
    summary.TotalPips = RoundPips(summary.TotalPips + wonPips + lostPips);
    const int decided = summary.Won + summary.Lost;
    // With no won or lost orders, WinRate and Expectancy stay empty. For example, 3 wins out of 4
    // decided orders give 0.75.
    if (decided > 0) {
        summary.WinRate = static_cast<double>(summary.Won) / decided;
        summary.Expectancy = RoundPips((wonPips + lostPips) / decided);
    }
    if (summary.Won > 0) {
        summary.AverageWin = RoundPips(wonPips / summary.Won);
    }
    if (summary.Lost > 0) {
        summary.AverageLoss = RoundPips(lostPips / summary.Lost);
        // If all losses total zero pips, no profit factor is given. For example, 40 won pips
        // against -20 lost pips give 2.0.
        if (lostPips != 0) {
            summary.ProfitFactor = wonPips / std::abs(lostPips);
        }
    }
    return summary;
}

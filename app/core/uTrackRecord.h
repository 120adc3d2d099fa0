#pragma once

// The track record of a pair's signals: every saved record places a buy and a sell order, and each order is
// judged against the price candles that followed it. The rules, which sigtool's manual page repeats:
//   - the walk starts at the first candle that opens at or after the order's time;
//   - a candle opening the expiry time or more after the order's time ends an unfilled order ("expired");
//   - a buy fills where a candle's low reaches the entry, a sell where its high does, at the entry price;
//   - in the fill candle only the stop closes the order (a loss at the stop); the limit is not taken there;
//   - in each later candle: an open beyond the stop closes at the open (a loss), else reaching the stop closes
//     at the stop (a loss), else reaching the limit closes at the limit (a win);
//   - an order is ambiguous when the fill candle reached the limit, or a later candle that closed it reached
//     both the stop and the limit;
//   - at the end of the candles a filled order is "open" at the last close, an unfilled one "unfilled".

#include "uCandles.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class TOrderSide { Buy, Sell };

enum class TOrderResult { Won, Lost, Open, Expired, Unfilled, NotJudged };

// "won", "lost", "open", "expired", "unfilled", "not judged"; "buy", "sell".
QString OrderResultName(TOrderResult result);
QString OrderSideName(TOrderSide side);

struct TOrder {
    TOrderSide Side = TOrderSide::Buy;
    double Entry = 0;
    double Stop = 0;
    double Limit = 0;
};

struct TJudgement {
    TOrderResult Result = TOrderResult::NotJudged;
    std::optional<double> Exit;         // the price it closed at, or the last close for an open order
    std::optional<double> Pips;         // won, lost and open orders
    std::optional<std::int64_t> Filled; // the fill candle's time
    std::optional<std::int64_t> Closed; // the closing candle's time (won and lost orders)
    bool Ambiguous = false;
};

// The size of a pip for a pair quoted with decimals: 0.0001 with 4 or more, 0.01 with fewer.
double PipSize(int decimals);

// Judges order placed at time placed against the candles (in time order) by the rules above; expireSeconds is
// the expiry time. An order placed before the first candle or after the last one opens is not judged.
TJudgement JudgeOrder(const TOrder& order, std::int64_t placed, std::span<const TCandle> candles,
                      std::int64_t expireSeconds, double pip);

// One saved record as the history holds it.
struct TTrackInput {
    double Day = 0; // day count
    QString Time;   // hhnn (or hnn) as stored
    double BuySig = 0;
    double BuyStop = 0;
    double BuyLimit = 0;
    double SellSig = 0;
    double SellStop = 0;
    double SellLimit = 0;
};

struct TTrackedOrder {
    std::optional<std::int64_t> Placed; // none for a record whose date or time is no time of day
    double Day = 0;
    QString Time; // four digits where the record's time is one
    TOrder Order;
    TJudgement Judgement;
};

// The orders of the records in time order, the buy before the sell of each record. A record is not judged
// unless both its signals are above 0 and all six of its order prices are numbers above 0 and at most
// HighestCandlePrice.
std::vector<TTrackedOrder> TrackOrders(std::span<const TTrackInput> records, std::span<const TCandle> candles,
                                       std::int64_t expireSeconds, double pip);

struct TTrackSummary {
    int Judged = 0;
    int Filled = 0; // won, lost and open
    int Won = 0;
    int Lost = 0;
    int Open = 0;
    int Expired = 0;
    int Unfilled = 0;
    int NotJudged = 0;
    int Ambiguous = 0;
    std::optional<double> WinRate;      // won / (won + lost)
    std::optional<double> AverageWin;   // pips
    std::optional<double> AverageLoss;  // pips
    std::optional<double> Expectancy;   // mean pips of the won and lost orders
    std::optional<double> ProfitFactor; // won pips / |lost pips|; none without a loss
    double TotalPips = 0;               // won, lost and open
    int LongestLosingRun = 0;           // lost orders in a row among the won and lost ones, in order
};

TTrackSummary SummarizeOrders(std::span<const TTrackedOrder> orders);

// Pips as the track record gives them: the floating-point noise of the price difference rounded away
// (to a millionth of a pip).
double RoundPips(double pips);

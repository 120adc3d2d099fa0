// Any bytes as a candle file, and when they read, orders judged against the candles: no crash, no hang, and the
// candles come back in time order with high at or above low.

#include "TFailure.h"
#include "uCandles.h"
#include "uTrackRecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes choose a shift of up to ±48 hours in whole minutes.
    std::int64_t shift = 0;
    if (size >= 2) {
        shift = (static_cast<std::int64_t>(data[0] << 8 | data[1]) % 5761 - 2880) * 60;
        data += 2;
        size -= 2;
    }
    std::vector<TCandle> candles;
    try {
        candles = ReadCandles(std::string_view(reinterpret_cast<const char*>(data), size), shift);
    } catch (const TFailure&) {
        return 0;
    }
    for (std::size_t i = 0; i < candles.size(); ++i) {
        if (candles[i].High < candles[i].Low || (i > 0 && candles[i].Time <= candles[i - 1].Time)) {
            std::abort();
        }
    }
    // Orders around the first candle's prices, placed at the first candle.
    const TCandle& first = candles.front();
    const double prices[] = {first.Low, first.High, first.Open, first.Close};
    for (const double entry : prices) {
        for (const double width : {0.0, first.High - first.Low, entry / 100}) {
            const TJudgement buy =
                JudgeOrder({TOrderSide::Buy, entry, entry - width, entry + width}, first.Time, candles, 86400, 0.0001);
            const TJudgement sell =
                JudgeOrder({TOrderSide::Sell, entry, entry + width, entry - width}, first.Time, candles, 3600, 0.01);
            if (buy.Result == TOrderResult::NotJudged || sell.Result == TOrderResult::NotJudged) {
                std::abort();
            }
        }
    }
    return 0;
}

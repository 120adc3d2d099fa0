// The track record of a full history (128 records, 256 orders) against a year of one-minute candles (some
// 375 000 lines): reading the candle file, judging the orders, and sigtool track as a whole, beside a bare read
// of the same file (read in one go, lines split, the four prices parsed) for the ratio. The files are in a
// temporary folder (TMPDIR chooses the file system).

#include "TBinaryStreamFormat.h"
#include "uCandles.h"
#include "uDayCount.h"
#include "uDM.h"
#include "uServices.h"
#include "uTrackCommand.h"
#include "uTrackRecord.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int Records = 128;

struct TBenchData {
    QTemporaryDir Dir;
    QString CandleFile;
    QString DataFile;
    std::vector<TTrackInput> History;
    std::size_t Lines = 0;

    // Members are initialized in declaration order, so Dir already exists when this scope's lambda
    // reads its path.
    TServicesScope InUse{[this](TServices& services) {
        services.ProgramDirectory = Dir.path();
    }};

    TBenchData() {
        CandleFile = Dir.filePath(QStringLiteral("EURUSD-M1.csv"));
        DataFile = Dir.filePath(QStringLiteral("EURUSD.kvt"));
        WriteCandles();
        WriteHistory();
    }

    // Monday to Friday of 2025, a random walk around 1.08 with five decimals, MetaTrader's shape.
    void WriteCandles() {
        // A fixed seed makes the same candle file on every run, so timings from different runs
        // compare.
        std::mt19937 random(20);
        std::normal_distribution<double> step(0, 0.00012);
        std::string text = "Date,Time,Open,High,Low,Close,Volume\n";
        double price = 1.08;
        const std::int64_t first = DayCountOfCivil(2025, 1, 1);
        for (std::int64_t day = first; day < first + 365; ++day) {
            if ((day + 6) % 7 < 2) { // day 0 (1899-12-30) was a Saturday
                continue;
            }
            const std::string date = CandleTimeText(day * SecondsPerDay).left(10).replace(u'-', u'.').toStdString();
            for (int minute = 0; minute < 1440; ++minute) {
                const double open = price;
                // The close is kept at or above 0.5, so the walk never goes to zero or below.
                const double close = std::max(0.5, price + step(random));
                // High and low reach past the open and close by half of a further step, so every
                // candle has high ≥ max(open, close) and low ≤ min(open, close).
                const double high = std::max(open, close) + std::abs(step(random)) / 2;
                const double low = std::min(open, close) - std::abs(step(random)) / 2;
                price = close;
                // Minute 605 gives "10:05,": 605/600 = 1, 605/60 % 10 = 0, 605 % 60 / 10 = 0, and
                // 605 % 10 = 5.
                const char clock[] = {
                    static_cast<char>('0' + minute / 600),     static_cast<char>('0' + minute / 60 % 10), ':',
                    static_cast<char>('0' + minute % 60 / 10), static_cast<char>('0' + minute % 10),      ','};
                text += date;
                text += ',';
                text.append(clock, sizeof clock);
                for (const double value : {open, high, low, close}) {
                    char number[32];
                    // Fixed notation with five decimals, so 1.08 is written as 1.08000.
                    const auto end = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 5);
                    text.append(number, end.ptr);
                    text += ',';
                }
                text += "17\n";
                ++Lines;
                // Orders are placed at 10:00 on even-numbered days, and only until History holds
                // Records entries. Each entry brings a buy and a sell order.
                if (minute == 10 * 60 && History.size() < Records && day % 2 == 0) {
                    const double buy = open - 0.0015;
                    const double sell = open + 0.0015;
                    History.push_back({static_cast<double>(day), QStringLiteral("1000"), buy, buy - 0.0020,
                                       buy + 0.0040, sell, sell + 0.0020, sell - 0.0040});
                }
            }
        }
        QFile file(CandleFile);
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    void WriteHistory() {
        TMemTable table;
        PrepareSignalTable(table, DataFile);
        for (const TTrackInput& input : History) {
            TSignalRec rec = MakeEmptySignalRec("EUR/USD");
            rec.Date = input.Day;
            WriteShortText(rec.Time, "1000");
            rec.BuySig = input.BuySig;
            rec.BuyStop = input.BuyStop;
            rec.BuyLimit = input.BuyLimit;
            rec.SellSig = input.SellSig;
            rec.SellStop = input.SellStop;
            rec.SellLimit = input.SellLimit;
            // Every record gets the same third argument, the day of the last history entry.
            PlaceRecord(table, rec, static_cast<int>(History.back().Day));
        }
        table.DefaultFormat().WriteTableFile(table, DataFile);
    }
};

// Built once, on the first call, and shared by every benchmark. The first call comes before a
// benchmark's timed loop, so writing the files is never timed.
TBenchData& Data() {
    static TBenchData data;
    return data;
}

// The least any reader does: the file in one go, split into lines and fields, the four prices parsed.
void BM_BareRead(benchmark::State& state) {
    const TBenchData& data = Data();
    for (auto _ : state) {
        QFile file(data.CandleFile);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const char* at = bytes.constData();
        const char* end = at + bytes.size();
        // Skips past the header line to the first candle.
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))) + 1; // header
        double sum = 0;
        while (at < end) {
            const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            lineEnd = lineEnd != nullptr ? lineEnd : end;
            const char* field = at;
            // Fields 0 and 1 are the date and time, and fields 2 to 5 are parsed. In
            // "2025.01.02,10:05,1.08000,1.08005,1.07990,1.08003,17", the four prices are added up
            // and the volume, field 6, is never reached.
            for (int i = 0; i < 6 && field < lineEnd; ++i) {
                const char* comma =
                    static_cast<const char*>(std::memchr(field, ',', static_cast<std::size_t>(lineEnd - field)));
                comma = comma != nullptr ? comma : lineEnd;
                if (i >= 2) {
                    double value = 0;
                    std::from_chars(field, comma, value);
                    sum += value;
                }
                field = comma + 1;
            }
            at = lineEnd + 1;
        }
        // The sum keeps the parsing from being optimized away.
        benchmark::DoNotOptimize(sum);
    }
    // Reports the number of candle lines written at setup, not a count taken during reading.
    state.counters["lines"] = static_cast<double>(data.Lines);
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);

void BM_ReadCandleFile(benchmark::State& state) {
    const TBenchData& data = Data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadCandleFile(data.CandleFile, 0));
    }
}
BENCHMARK(BM_ReadCandleFile)->Unit(benchmark::kMillisecond);

// Judging the 256 orders against candles already read.
void BM_JudgeOrders(benchmark::State& state) {
    const TBenchData& data = Data();
    // The candles are read once, outside the loop, so only the judging and the summary are timed.
    const std::vector<TCandle> candles = ReadCandleFile(data.CandleFile, 0);
    std::size_t judged = 0;
    for (auto _ : state) {
        const std::vector<TTrackedOrder> orders = TrackOrders(data.History, candles, 24 * 3600, 0.0001);
        const TTrackSummary summary = SummarizeOrders(orders);
        judged = static_cast<std::size_t>(summary.Judged);
        benchmark::DoNotOptimize(summary);
    }
    state.counters["orders_judged"] = static_cast<double>(judged);
}
BENCHMARK(BM_JudgeOrders)->Unit(benchmark::kMillisecond);

// sigtool track as the trader runs it: the history, the candles, the judging and the JSON report.
void BM_SigToolTrack(benchmark::State& state) {
    const TBenchData& data = Data();
    // Both output streams go to /dev/null, so the report is still written but never shown.
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        const int status = RunTrack(
            {data.DataFile, QStringLiteral("--candles"), data.CandleFile, QStringLiteral("--json")}, sink, sink);
        // A non-zero status ends the benchmark, so a failing run cannot pass as a fast one.
        if (status != 0) {
            state.SkipWithError("sigtool track failed");
            break;
        }
    }
    std::fclose(sink);
}
BENCHMARK(BM_SigToolTrack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The description of the 14 columns that everything else takes them from. It is a file format and a binary
// interface at once, so this test keeps its own fixed copy of the names and record fields: an accidental edit
// of the description shows here, not as a data file read into the wrong prices.

#include "TBinaryStreamFormat.h"
#include "TMemTable.h"
#include "TSignalRec.h"
#include "TestPaths.h"
#include "uSignalColumns.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

namespace {

// The offset of a column's record field; TIME holds the record's Time text.
std::size_t RecordOffset(const TSignalColumn& column) {
    if (column.Number == nullptr) {
        return offsetof(TSignalRec, Time);
    }
    const TSignalRec rec{};
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(rec.*column.Number)) -
                                    reinterpret_cast<const char*>(&rec));
}

TEST(SignalColumns, NamesAndRecordFieldsStayAsFilesAndTheEngineKnowThem) {
    const struct {
        const char* Name;
        std::size_t Offset;
        const char* CsvName;
    } expected[] = {
        {"DATE", 16, "date"},           {"TIME", 24, "time"},
        {"CURRENT", 40, "current"},     {"HIGHEST", 96, "highest"},
        {"LOWEST", 104, "lowest"},      {"PRICE_24", 112, "price24"},
        {"PRICE_48", 120, "price48"},   {"PRICE_64", 128, "price72"},
        {"BUY_SIG", 56, "buy_sig"},     {"BUY_STOP", 64, "buy_stop"},
        {"BUY_LIMIT", 48, "buy_limit"}, {"SELL_SIG", 80, "sell_sig"},
        {"SELL_STOP", 88, "sell_stop"}, {"SELL_LIMIT", 72, "sell_limit"},
    };
    ASSERT_EQ(std::size(expected), SignalColumns.size());
    for (std::size_t i = 0; i < SignalColumns.size(); ++i) {
        const TSignalColumn& column = SignalColumns[i];
        SCOPED_TRACE(column.Name);
        EXPECT_EQ(static_cast<std::size_t>(column.Id), i) << "a column's id is its position";
        EXPECT_EQ(std::string(column.Name), expected[i].Name);
        EXPECT_EQ(RecordOffset(column), expected[i].Offset);
        EXPECT_EQ(std::string(column.CsvName), expected[i].CsvName);
        EXPECT_EQ(column.Format, i == 0   ? TColumnFormat::ShortDate
                                 : i == 1 ? TColumnFormat::TimeMask
                                          : TColumnFormat::Price);
    }
    EXPECT_EQ(SignalPriceColumns.front().Id, TSignalColumnId::Current);
    EXPECT_EQ(SignalPriceColumns.size(), 12u);
    EXPECT_EQ(SignalInputColumns.back().Id, TSignalColumnId::Price64);
}

// A record holds a pair name's first 8 characters in single bytes; shorter names whole.
TEST(SignalColumns, RecordCurrencyKeepsTheFirstEightCharacters) {
    const struct {
        const char* Name;
        std::string Currency;
    } cases[] = {{"", ""},
                 {"GBP/CHF", "GBP/CHF"},
                 {"EURUSD12", "EURUSD12"},
                 {"EURUSD123", "EURUSD12"},
                 {"\u20ACUR/USD", "?UR/USD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RecordCurrency(QString::fromUtf8(c.Name)), c.Currency) << c.Name;
    }
}

// The columns as the program's data files hold them: a file the program wrote names the same columns, types
// and sizes in the same order.
TEST(SignalColumns, AreTheColumnsOfTheProgramsDataFiles) {
    TMemTable table;
    table.Open();
    table.DefaultFormat().ReadTableFile(table, QString::fromLatin1(TestDataDir) + "/table/program-3rows.kvt");
    ASSERT_EQ(table.FieldCount(), static_cast<int>(SignalColumns.size()));
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TSignalColumn& column = SignalColumns[static_cast<std::size_t>(i)];
        EXPECT_EQ(table.Field(i).Name, QString::fromLatin1(column.Name));
        EXPECT_EQ(table.Field(i).Type, column.Type) << column.Name;
        EXPECT_EQ(table.Field(i).Size, column.Size) << column.Name;
    }
}

TEST(SignalColumns, PricesShowWithThePairsDecimalsUpToFour) {
    const struct {
        int Decimals;
        const char* Format;
        int EditDecimals;
        const char* EditFormat;
    } cases[] = {{1, "###,##0.0", 1, ",0.0;-,0.0"},
                 {2, "###,##0.00", 2, ",0.00;-,0.00"},
                 {3, "###,##0.000", 3, ",0.000;-,0.000"},
                 {4, "###,##0.0000", 4, ",0.0000;-,0.0000"},
                 {5, "###,##0.0000", 5, ",0.0000;-,0.0000"},
                 {1000, "###,##0.0000", 1000, ",0.0000;-,0.0000"},
                 // No decimals from the engine: the default display, and four decimals kept in the edits.
                 {0, "", 4, ",0.0000;-,0.0000"},
                 {-3, "", 4, ",0.0000;-,0.0000"}};
    for (const auto& c : cases) {
        const TPriceFormat format = PriceFormat(c.Decimals);
        EXPECT_EQ(format.DisplayFormat, QString::fromLatin1(c.Format)) << c.Decimals;
        EXPECT_EQ(format.EditDecimals, c.EditDecimals) << c.Decimals;
        EXPECT_EQ(format.EditFormat, QString::fromLatin1(c.EditFormat)) << c.Decimals;
    }
}

} // namespace

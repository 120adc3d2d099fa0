#pragma once

// The 14 columns of a pair's history, in column order: how the table stores each one, the record field it
// holds, how it shows, and what the grid, the HTML report and sigtool's CSV files call it. Everything that
// knows the columns takes them from here.

#include "TMemTable.h"
#include "TSignalRec.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

// The columns in column order; the index of a column is its position.
enum class TSignalColumnId {
    Date,
    Time,
    Current,
    Highest,
    Lowest,
    Price24,
    Price48,
    Price64,
    BuySig,
    BuyStop,
    BuyLimit,
    SellSig,
    SellStop,
    SellLimit,
};

// How a column's values show in the grid, the report and the chart's labels.
enum class TColumnFormat {
    ShortDate, // the locale's short date
    TimeMask,  // the digits hhnn through TimeEditMask: hours, the locale's time separator, minutes
    Price,     // the pair's price format (PriceFormat)
};

struct TRgb {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

// A column in the browse window's grid.
struct TGridLook {
    const char* Title;
    int Width; // pixels
    Qt::AlignmentFlag Alignment;
    bool BoldTitle;
    std::optional<TRgb> Background; // none: the window colour
    bool BoldCell;
    std::optional<TRgb> TextColour; // none: the normal text colour
};

// A price's line in the browse window's chart.
struct TChartLine {
    const char* Title; // in the chart's legend
    TRgb Colour;
};

struct TSignalColumn {
    TSignalColumnId Id;
    const char* Name; // in the table and its file
    TFieldType Type;
    int Size; // most characters of a String column, else 0
    TColumnFormat Format;
    // The record's day count (DATE) or price; TIME holds the record's Time text instead.
    double TSignalRec::*Number;
    TGridLook Grid;
    const char* ReportLabel;         // what the report writes before the value; empty where it writes none
    const char* CsvName;             // sigtool's CSV header
    const char* InputCaption;        // the generator dialog's caption of the column's control
    std::optional<TChartLine> Chart; // none: the chart does not draw the column
    const char* LastInputKey;        // its key in the last-input file; empty where it is not written there
};

// The edit mask of TIME: an optional first hour place, the time separator, required minute places.
inline constexpr char TimeEditMask[] = "!90:00;0; ";

namespace signal_columns_detail {

inline constexpr TRgb Lime{0, 255, 0};
inline constexpr TRgb Yellow{255, 255, 0};
inline constexpr TRgb Aqua{0, 255, 255};
inline constexpr TRgb Black{0, 0, 0};

// A price column's look in the grid: plain, or stressed by a bold title and bold text on a colour.
constexpr TGridLook Plain(const char* title) {
    return {title, 88, Qt::AlignRight, false, std::nullopt, false, std::nullopt};
}
constexpr TGridLook Stressed(const char* title, TRgb background, std::optional<TRgb> text = std::nullopt) {
    return {title, 88, Qt::AlignRight, true, background, true, text};
}

constexpr TSignalColumn Price(TSignalColumnId id, const char* name, double TSignalRec::*field, TGridLook look,
                              const char* reportLabel, const char* csvName, const char* inputCaption,
                              std::optional<TChartLine> chart = std::nullopt, const char* lastInputKey = "") {
    return {id,          name,    TFieldType::Float, 0,     TColumnFormat::Price, field, look,
            reportLabel, csvName, inputCaption,      chart, lastInputKey};
}

} // namespace signal_columns_detail

inline constexpr std::array<TSignalColumn, 14> SignalColumns = [] {
    using namespace signal_columns_detail;
    using Id = TSignalColumnId;
    return std::array<TSignalColumn, 14>{{
        {Id::Date,
         "DATE",
         TFieldType::Date,
         0,
         TColumnFormat::ShortDate,
         &TSignalRec::Date,
         {"Date", 88, Qt::AlignLeft, true, Lime, false, Black},
         "",
         "date",
         "Date",
         std::nullopt,
         ""},
        {Id::Time,
         "TIME",
         TFieldType::String,
         4,
         TColumnFormat::TimeMask,
         nullptr,
         {"Time", 40, Qt::AlignLeft, false, std::nullopt, false, std::nullopt},
         "",
         "time",
         "Time",
         std::nullopt,
         ""},
        Price(Id::Current, "CURRENT", &TSignalRec::Current, Stressed("Current price", Yellow),
              "Current price ...................... ", "current", "Current price", TChartLine{"Current", {255, 255, 0}},
              "CURRENT"),
        Price(Id::Highest, "HIGHEST", &TSignalRec::Highest, Plain("Highest (24hrs)"),
              "Highest price within last 24 hours . ", "highest", "Highest price within\nlast 24 hours.",
              TChartLine{"Highest (24hrs)", {255, 0, 0}}, "HIGH24"),
        Price(Id::Lowest, "LOWEST", &TSignalRec::Lowest, Plain("Lowest (24hrs)"),
              "Lowest price within last 24 hours .. ", "lowest", "Lowest price within\nlast 24 hours.",
              TChartLine{"Lowest (24hrs)", {0, 128, 0}}, "LOW24"),
        Price(Id::Price24, "PRICE_24", &TSignalRec::Price24, Plain("24 hrs. ago"),
              "Price exactly 24 hours ago ......... ", "price24", "Price exactly 24 hours ago:", std::nullopt,
              "PRICE24"),
        Price(Id::Price48, "PRICE_48", &TSignalRec::Price48, Plain("48 hrs. ago"),
              "Price exactly 48 hours ago ......... ", "price48", "Price exactly 48 hours ago:", std::nullopt,
              "PRICE48"),
        Price(Id::Price64, "PRICE_64", &TSignalRec::Price64, Plain("72 hrs. ago"),
              "Price exactly 72 hours ago.......... ", "price72", "Price exactly 72 hours ago:", std::nullopt,
              "PRICE64"),
        Price(Id::BuySig, "BUY_SIG", &TSignalRec::BuySig, Stressed("Buy SIGNAL", Aqua), "", "buy_sig",
              "ENTRY\nsignal buy"),
        Price(Id::BuyStop, "BUY_STOP", &TSignalRec::BuyStop, Plain("Buy STOP"), "STOP : ", "buy_stop", "STOP:"),
        Price(Id::BuyLimit, "BUY_LIMIT", &TSignalRec::BuyLimit, Plain("Buy LIMIT"), "Limit: ", "buy_limit", "LIMIT:"),
        Price(Id::SellSig, "SELL_SIG", &TSignalRec::SellSig, Stressed("Sell SIGNAL", Aqua, Black), "", "sell_sig",
              "ENTRY\nsignal sell"),
        Price(Id::SellStop, "SELL_STOP", &TSignalRec::SellStop, Plain("Sell STOP"), "STOP : ", "sell_stop", "STOP:"),
        Price(Id::SellLimit, "SELL_LIMIT", &TSignalRec::SellLimit, Plain("Sell LIMIT"), "Limit: ", "sell_limit",
              "LIMIT:"),
    }};
}();

constexpr const TSignalColumn& SignalColumn(TSignalColumnId id) {
    return SignalColumns[static_cast<std::size_t>(id)];
}

// The twelve price columns, CURRENT to SELL_LIMIT; the first six are the prices the user enters.
inline constexpr std::span<const TSignalColumn> SignalPriceColumns =
    std::span<const TSignalColumn>(SignalColumns).subspan(static_cast<std::size_t>(TSignalColumnId::Current));
inline constexpr std::span<const TSignalColumn> SignalInputColumns = SignalPriceColumns.first(6);

// The columns the chart draws, one line each, in column order.
inline constexpr std::size_t ChartLineCount = static_cast<std::size_t>(
    std::ranges::count_if(SignalColumns, [](const TSignalColumn& c) { return c.Chart.has_value(); }));
inline constexpr std::array<TSignalColumnId, ChartLineCount> ChartLineColumns = [] {
    std::array<TSignalColumnId, ChartLineCount> ids{};
    std::size_t next = 0;
    for (const TSignalColumn& column : SignalColumns) {
        if (column.Chart) {
            ids[next++] = column.Id;
        }
    }
    return ids;
}();

// The table column of column: every column of a pair's history is required.
inline TFieldDef SignalFieldDef(const TSignalColumn& column) {
    return {.Name = QString::fromLatin1(column.Name), .Type = column.Type, .Size = column.Size, .Required = true};
}

// The generator dialog's caption of the column.
inline QString InputCaption(TSignalColumnId id) {
    return QString::fromLatin1(SignalColumn(id).InputCaption);
}

// A pair name as a record's Currency holds it: its first 8 characters, in single bytes.
inline std::string RecordCurrency(const QString& pairName) {
    return pairName.left(static_cast<qsizetype>(ShortTextCapacity)).toLatin1().toStdString();
}

// A column's name as the table knows it.
inline QString ColumnName(TSignalColumnId id) {
    return QString::fromLatin1(SignalColumn(id).Name);
}

// Defines the 14 columns on a closed table.
void DefineSignalColumns(TMemTable& table);

// The names of the 14 columns in column order.
QStringList SignalColumnNames();

// How a pair's prices show, from the decimals the engine gives the pair: the one rule behind the formats of the
// grid, the report and the generator dialog's edits. Never more than four decimals show, also for an engine that
// answers an absurd number. An engine without its decimals export answers 0 (or less): the grid and the report
// then show prices in the default number display, and the dialog's edits keep four decimals, so that saving does
// not cut the prices to whole numbers.
struct TPriceFormat {
    int EditDecimals;      // what the dialog's edits round to: the pair's decimals, 4 where it has none
    QString EditFormat;    // the dialog's edits' display format
    QString DisplayFormat; // the price columns' display format; empty: the default number display
};
TPriceFormat PriceFormat(int decimals);

// A record's short text (pair name or time) as the table holds it; empty where its length byte is invalid.
QString ShortTextString(const TShortText& field);

// A price or day cell as a number: a file may carry a whole number, and an empty value counts as 0.
double AsDouble(const TFieldValue& value);

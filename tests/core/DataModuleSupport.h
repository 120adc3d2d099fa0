#pragma once

// Records with recognisable prices and the rows of a signal table as "day/time" keys, for the data module's tests.

#include "TMemTable.h"
#include "TSignalRec.h"
#include "uSignalColumns.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

// A EUR/USD record whose twelve prices are first, first + 1, ... in column order, so a swapped column shows.
inline TSignalRec Record(double day, const char* time, double first = 1.0) {
    TSignalRec rec = MakeEmptySignalRec("EUR/USD");
    rec.Date = day;
    WriteShortText(rec.Time, time);
    double price = first;
    for (const TSignalColumn& column : SignalPriceColumns) {
        rec.*column.Number = price++;
    }
    return rec;
}

inline std::vector<double> PricesFrom(double first) {
    std::vector<double> prices;
    for (std::size_t i = 0; i < SignalPriceColumns.size(); ++i) {
        prices.push_back(first + static_cast<double>(i));
    }
    return prices;
}

// The twelve prices of the row at position, read by column name.
inline std::vector<double> Prices(const TMemTable& table, int position) {
    std::vector<double> prices;
    for (const TSignalColumn& column : SignalPriceColumns) {
        const TFieldValue value = table.RowValue(position, table.FieldIndex(QString::fromLatin1(column.Name)));
        prices.push_back(std::holds_alternative<double>(value) ? std::get<double>(value) : -1.0);
    }
    return prices;
}

inline std::string Key(int day, const char* time) {
    return std::to_string(day) + '/' + time;
}

// "day/time" of the row at position; an empty DATE shows as "-".
inline std::string RowKey(const TMemTable& table, int position) {
    const TFieldValue day = table.RowValue(position, table.FieldIndex(ColumnName(TSignalColumnId::Date)));
    const TFieldValue time = table.RowValue(position, table.FieldIndex(ColumnName(TSignalColumnId::Time)));
    const std::string dayText =
        std::holds_alternative<double>(day) ? std::to_string(static_cast<int>(std::get<double>(day))) : "-";
    return dayText + '/' + (std::holds_alternative<QString>(time) ? std::get<QString>(time).toStdString() : "-");
}

// The keys of all rows in row order.
inline std::vector<std::string> Keys(const TMemTable& table) {
    std::vector<std::string> keys;
    for (int row = 0; row < table.RecordCount(); ++row) {
        keys.push_back(RowKey(table, row));
    }
    return keys;
}

inline std::string CurrentKey(const TMemTable& table) {
    return table.RecNo() > 0 ? RowKey(table, table.RecNo() - 1) : "none";
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline std::string ShortText(const TShortText& field) {
    const auto text = ReadShortText(field);
    return text ? std::string(*text) : "<damaged>";
}

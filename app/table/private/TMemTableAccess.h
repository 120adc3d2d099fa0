#pragma once

// The table's way in for its file format, private to app/table: TMemTable::TLoad fills a table from a file and
// TMemTable::TSave shows the writer the rows as stored. Both speak in values only; how the table holds them stays
// inside TMemTable. Every value they take in is stored by the one rule of what a column keeps (StoredValue and its
// parts).

#include "TMemTable.h"

#include <QLatin1StringView>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <span>
#include <variant>
#include <vector>

// A stored value as the writer reads it: a TFieldValue whose text is a view into the table, valid until the table
// changes.
using TFieldView = std::variant<std::monostate, qint64, bool, double, QStringView>;

// Loads one file into a table. The constructor begins the load: displays are suspended, an edit is cancelled and the
// table is open. The reader ends it by calling Finish, after a failure too: the table rebuilds its order from the
// rows it holds (an order whose columns are gone is dropped), stays open on its first row, and its displays are told
// once. A load that ends without Finish (Finish itself failed) only lifts the suspension; nothing is told then.
//
// The reader replaces or keeps the columns, clears the rows, then builds the file's rows one by one: it begins a
// row, gives each column its value, the earlier versions a file carries for the row likewise, and appends the row
// once its entry is read whole.
class TMemTable::TLoad {
public:
    explicit TLoad(TMemTable& table);
    ~TLoad();
    TLoad(const TLoad&) = delete;
    TLoad& operator=(const TLoad&) = delete;

    // --- Columns, before ClearRows.

    // Closes the table and puts fields in place of its columns.
    void ReplaceFields(std::vector<TFieldDef> fields);
    // What ReplaceFields does for a file whose columns equal the table's own: the table closes and its columns lose
    // their display formats, which files do not hold; their definitions and names are kept as they are.
    void KeepFields();

    // --- Rows.

    // Drops the rows, those set aside as deleted too.
    void ClearRows();
    // Makes room for rows rows in all.
    void ReserveRows(std::size_t rows);

    // Begins a row, every value of it empty; a row begun and not appended is dropped by the next BeginRow and by
    // Finish.
    void BeginRow();
    // Begins an earlier version of the row begun, with status and every value empty; the values set from now on
    // are the version's.
    void BeginOlderVersion(int status);
    // Each sets the value of column (0..FieldCount()-1) of the row or version begun, at most once, stored as
    // StoredValue has a column keep a file's value; throws TFailure as StoredValue for a value of the wrong kind.
    void SetEmpty(int column);
    void SetInteger(int column, qint64 value);
    void SetBoolean(int column, bool value);
    void SetNumber(int column, double value) { SetNumbers(column, std::span<const double>(&value, 1)); }
    // Sets the values of numbers.size() consecutive columns from column on, as SetNumber each.
    void SetNumbers(int column, std::span<const double> numbers);
    void SetText(int column, QLatin1StringView text);
    void SetText(int column, QString text);
    // Appends the row begun, with status and the versions begun for it; a row with the deleted status is set aside
    // with them instead, out of the rows.
    void AppendRow(int status);

    // Ends the load as the class comment says.
    void Finish();

private:
    // Stores value in column by the whole rule, for the values that the Set functions do not store themselves. Kept
    // out of line: the Set functions called for every value of a file then make no TFieldValue of their own.
    template <class TValue> void StoreByRule(int column, TValue value);
    // Drops the row begun, if any, and the versions begun for it.
    void DropRow();
    // Takes the columns' rules for the rows to come from the table's columns.
    void PrepareColumns();

    // What the Set functions need of a column to store a value as StoredValue would.
    struct TColumnRule {
        TValueKind Kind;
        TFieldType Type;
    };

    TMemTable& FTable;
    bool FFinished = false;
    bool FRowBegun = false;
    // Where values go: the cells of the row or version begun, in FTarget, the table's rows or FOlder.
    TCell* FCells = nullptr;
    TRowStore* FTarget = nullptr;
    std::vector<TColumnRule> FRules; // one for each column, set when the rows are cleared
    // The earlier versions of the row begun, one row each, and their statuses; made for the first file that has any.
    std::unique_ptr<TRowStore> FOlder;
    std::vector<int> FOlderStatus;
};

// What the file writer reads of a table: the rows as stored, in row order; a row being edited is as it was before
// the edit.
class TMemTable::TSave {
public:
    explicit TSave(const TMemTable& table) : FTable(table) {}

    int RowCount() const { return FTable.RecordCount(); }
    // row must be 0..RowCount()-1, field 0..FieldCount()-1.
    int Status(int row) const;
    TFieldView View(int row, int field) const;

private:
    const TMemTable& FTable;
};

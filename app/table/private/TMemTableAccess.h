#pragma once

// The table's way in for its file format, private to app/table: TMemTable::TLoad fills a table from a file and
// TMemTable::TSave shows the writer the rows as stored. Both speak in values only; how the table holds them stays
// inside TMemTable. Every value they take in is stored by the one rule of what a column keeps (StoredValue and its
// parts).

#include "TMemTable.h"

#include <QLatin1StringView>
#include <QStringView>

#include <cstddef>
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
// The reader replaces or keeps the columns, clears the rows, then builds the file's rows one by one: BeginRow, a
// value for each column that has one, EndRow. Between a row's values and its end, earlier versions of it are built
// the same way between BeginOlderVersion and EndOlderVersion.
class TMemTable::TLoad {
public:
    explicit TLoad(TMemTable& table);
    ~TLoad();
    TLoad(const TLoad&) = delete;
    TLoad& operator=(const TLoad&) = delete;

    // --- Columns, before any row.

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
    // Starts a row whose values are all empty.
    void BeginRow();
    // Starts an earlier version of the row begun, all its values empty; the values put until EndOlderVersion are its.
    void BeginOlderVersion();
    // The earlier version begun becomes the last of the row's earlier versions, with status.
    void EndOlderVersion(int status);
    // Adds the row begun with status. A row with the deleted status is set aside with its earlier versions.
    void EndRow(int status);
    // Drops what was begun last and not ended, an earlier version or the row itself, one whose entry was not read
    // whole.
    void DropBegun();

    // --- Values of what was begun last; field is 0..FieldCount()-1, each put at most once.

    // Stores value as the column keeps a file's value. Throws TFailure as StoredValue for a value of the wrong kind.
    void PutValue(int field, const TFieldValue& value);
    // PutValue for a number column's number, without the variant.
    void PutNumber(int field, double number);
    // PutValue for a text column's Latin-1 text, without making a QString for a short one.
    void PutText(int field, QLatin1StringView text);

    // Ends the load as the class comment says.
    void Finish();

private:
    TMemTable& FTable;
    bool FFinished = false;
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

#pragma once

// The table's way in for its file format, private to app/table: TMemTable::TLoad fills a table from a file and
// TMemTable::TSave shows the writer the rows as stored. Both speak in values only; how the table holds them stays
// inside TMemTable. Every value they take in is stored by the one rule of what a column keeps (StoredValue and its
// parts).

#include "TMemTable.h"

#include <QLatin1StringView>
#include <QStringView>

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

// A stored value as the writer reads it: a TFieldValue whose text is a view into the table, valid until the table
// changes.
using TFieldView = std::variant<std::monostate, qint64, bool, double, QStringView>;

// A value as the file reader hands it to a table: TFieldValue's alternatives, a text as a view the reader keeps
// valid until the row is appended. Most texts of a file are Latin-1 and stay in the file's bytes; a short text column
// keeps them without making a QString.
using TLoadValue = std::variant<std::monostate, qint64, bool, double, QLatin1StringView, QStringView>;

// An earlier version of a row as a file carries it: its status and one value per column.
struct TLoadVersion {
    int Status = rsUnchanged;
    std::vector<TLoadValue> Values;
};

// Loads one file into a table. The constructor begins the load: displays are suspended, an edit is cancelled and the
// table is open. The reader ends it by calling Finish, after a failure too: the table rebuilds its order from the
// rows it holds (an order whose columns are gone is dropped), stays open on its first row, and its displays are told
// once. A load that ends without Finish (Finish itself failed) only lifts the suspension; nothing is told then.
//
// The reader replaces or keeps the columns, clears the rows, then appends the file's rows one by one, each once its
// entry is read whole.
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
    // Appends a row with status, values for its columns in column order (missing ones are empty) and its earlier
    // versions; a row with the deleted status is set aside with them instead, out of the rows. Every value is
    // stored as StoredValue has a column keep a file's value; throws TFailure as StoredValue for a value of the
    // wrong kind, and the row is then not added.
    void AppendRow(int status, std::span<const TLoadValue> values, std::span<const TLoadVersion> older);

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

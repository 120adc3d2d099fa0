#pragma once

// The table's own, private to app/table: the one way its file format reads a file into a table (TMemTable::TLoad)
// and reads a table's rows to write them (TMemTable::TSave). Both reach the table's storage directly, so that a
// file's numbers and texts go into cells without a detour; everything they store goes through the one rule of
// what a column keeps (StoredValue and its parts).

#include "TMemTable.h"
#include "TRowStore.h"

#include <QLatin1StringView>

#include <span>
#include <vector>

// Loads one file into a table. The constructor begins the load: displays are suspended, an edit is cancelled and the
// table is open. The destructor finishes it, also when the load ends with an exception: the table rebuilds its order
// from the rows it holds (an order whose columns are gone is dropped), stays open on its first row, and its displays
// are told once.
//
// The reader replaces or keeps the columns, clears the rows, then appends the file's rows one by one, filling every
// cell of a row through the Fill functions before it appends the next.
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
    void ReserveRows(std::size_t rows) { FRows.Reserve(rows); }
    // Appends a row with the unchanged status and returns its cells, one per column, valid until the next row is
    // appended. The caller fills each of them: they may still hold values of rows gone before.
    std::span<TCell> AppendRow() { return FRows.AppendRowToFill(); }
    // Drops the last row, one whose entry was not read whole.
    void DropLastRow() { FRows.RemoveLast(); }
    void SetLastRowStatus(int status) { FRows.Head(FRows.Count() - 1).Status = status; }
    // Moves the last row, given status, to the earlier versions of the row before it.
    void MoveLastRowToOlderVersions(int status);
    // Moves the last row, with its earlier versions, to the rows a file marked deleted.
    void SetAsideLastRow();

    // --- Values. cell is a cell of the last row, field its column; each stores as the column keeps the value.

    void FillEmpty(TCell& cell) { cell = TCell{}; }
    // Throws TFailure as StoredValue for a value of the wrong kind.
    void Fill(TCell& cell, int field, const TFieldValue& value) {
        FRows.FillValue(cell, StoredValue(Def(field), value, false));
    }
    void FillNumber(TCell& cell, int field, double number) { cell.FillNumber(StoredNumber(Def(field).Type, number)); }
    // The number of a column that keeps numbers as given (KeepsNumbersAsGiven), as a file's ten bytes.
    void FillExtended(TCell& cell, const char* tenBytes) { cell.FillExtended(tenBytes); }
    // A Latin-1 text, without making a QString for a text that fits the cell.
    void FillText(TCell& cell, int field, QLatin1StringView text) {
        if (StoredText(Def(field), text, false)) {
            FRows.FillText(cell, text);
        } else {
            cell = TCell{};
        }
    }

private:
    const TFieldDef& Def(int field) const { return FTable.FFields[static_cast<std::size_t>(field)]; }

    TControlsSuspension FSuspension;
    TMemTable& FTable;
    TRowStore& FRows;
};

// What the file writer reads of a table: the rows as stored, in row order; a row being edited is as it was before
// the edit.
class TMemTable::TSave {
public:
    explicit TSave(const TMemTable& table) : FRows(*table.FRows) {}

    int RowCount() const { return FRows.Count(); }
    // row must be 0..RowCount()-1.
    int Status(int row) const { return FRows.Head(row).Status; }
    std::span<const TCell> Cells(int row) const { return FRows.Cells(row); }

private:
    const TRowStore& FRows;
};

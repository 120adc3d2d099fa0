#pragma once

// The data module: one ordered table of at most 128 signal records per opened currency pair, and the
// operations the windows use on it. Every change rewrites the pair's data file at once; every operation runs
// under one guard that reports a failure (ReportFailure) for the windows to show and answers false.

#include "TMemTable.h"
#include "TSignalRec.h"
#include "uSignalColumns.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

inline constexpr int MaxTableRows = 128;
// Rows older than this many days before today are pruned first when a table outgrows MaxTableRows.
inline constexpr int PruneAgeDays = 6584;
inline constexpr int TableBufferSize = 32768;

// Full path of the pair's data file: the data folder (DataFilePath) and the name's letters, digits and "_" with
// ".kvt" ("EUR/USD" gives EURUSD.kvt).
QString CurrencyFilePath(const QString& name);
// The data file's name without folder and extension: the name's letters, digits and "_", case kept.
QString CurrencyFileBaseName(const QString& name);

// Gives a closed table the program's columns, its data file path and the file buffer, and opens it empty.
void PrepareSignalTable(TMemTable& table, const QString& path);

// Reads the file at table.PersistentFile when one is there (a folder of that name is not read), then gives the
// prices their display format (from table.Tag), TIME its mask, orders the rows newest first and makes the newest
// current. The table remembers the file's state. Throws TFailure; after a failed read the table keeps the rows
// read, unformatted and unordered, and remembers that it did not read the file whole.
void LoadSignalTable(TMemTable& table);

// Under the pair's lock (TPairFileLock), after the table was brought up to date with its file: keeps a copy of
// a file the table did not read whole (KeepFileCopy), writes the table in the file's place and remembers the
// file's new state. Returns the copy's path, empty when none was kept. Throws TFailure; when the copy or the
// write fails the file stays as it was.
QString WriteSignalTable(TMemTable& table);

// The day count of today's local date.
int LocalDayNumber();

// Stores r as a row without writing the file: replaces the prices of the row with r's day and time or appends
// a row, then prunes one row if the table holds more than MaxTableRows; after a prune another row may be
// current, so a caller that wants the stored row current locates it. Throws TFailure.
void PlaceRecord(TMemTable& table, const TSignalRec& r, int today);

class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QObject* parent = nullptr);

    // A new open table of the pair, owned by the data module; returned also when opening failed.
    TMemTable* OpenCurrencyTable(const QString& name);
    // Lets go of a table of OpenCurrencyTable whose window has gone: nothing can reach it any more, and kept, it
    // would hold its rows (any number, for a damaged file) until the program ends. It goes once the event being
    // handled has ended.
    void CloseCurrencyTable(TMemTable* table);

    // Store, update and delete each rewrite the pair's file under the pair's lock. When another writer changed
    // the file since the table last read or wrote it, the table first reads it again and the operation applies
    // to those rows, by date and time: a store places its record among them; an update changes the row with
    // the date and time of the row chosen, and stores it back as a row when another writer deleted it; a delete
    // takes that row, and when it is gone already only moves to where the delete would have left the cursor.
    // Store and update keep what they posted when the file cannot be written; a row that could not be posted
    // is dropped from the edit, so the table is ready for the next operation.
    bool StoreRecord(TMemTable& table, const TSignalRec& r);
    bool UpdateCurrentRecord(TMemTable& table, const TSignalRec& r);
    bool DeleteCurrentRecord(TMemTable& table);
    bool ReadCurrentRecord(TMemTable& table, TSignalRec& r, const QString& name);

    // Watches the data file of a table of OpenCurrencyTable for as long as the table lives, and tells
    // TableFileChanged shortly after the file was changed or replaced, by this program or another writer.
    // Needs a running event loop; a second call for the same table does nothing more.
    void FollowTableFile(TMemTable& table);
    // Reads the table's file again when another writer changed it since the table last read or wrote it, and
    // answers whether it did. The rows become the file's, ordered and formatted as at opening; the current row
    // stays on the same date and time where that row is still there, else goes where deleting it would have left
    // the cursor. The table's own last write is recognised by the file's stamp and not read at all. A file that
    // cannot be read, or not read whole, leaves the table as it was and shows nothing: the next change of the
    // table meets it and reports it. A table being edited is left alone.
    bool RereadChangedFile(TMemTable& table);

    // Sets the twelve price columns of the row being edited from r.
    static void AssignPrices(TMemTable& table, const TSignalRec& r);

signals:
    void TableFileChanged(TMemTable* table);
};

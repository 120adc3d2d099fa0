#include "uDM.h"

#include "TBinaryStreamFormat.h"
#include "TSignalRec.h"
#include "uDataFile.h"
#include "uDayCount.h"
#include "uForexAPI.h"
#include "uSaveFile.h"
#include "uServices.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString DateColumn = ColumnName(TSignalColumnId::Date);
const QString TimeColumn = ColumnName(TSignalColumnId::Time);

// Runs one table operation: a failure is reported (ReportFailure) and becomes false; nothing done before it
// is undone.
template <typename TOperation> bool RunReporting(TOperation&& operation) {
    try {
        operation();
        return true;
    } catch (const TFailure& failure) {
        ReportFailure(failure.Message());
    } catch (const std::exception& error) {
        ReportFailure(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

// As RunReporting, for an operation that edits a row of table. A row whose post failed is not left in edit: the
// table would try to post it again before every later store and update and fail each of them the same way,
// and a delete would only drop the pending row while reporting success.
template <typename TOperation> bool RunReportingEdit(TMemTable& table, TOperation&& operation) {
    if (RunReporting(std::forward<TOperation>(operation))) {
        return true;
    }
    table.Cancel();
    return false;
}

const QStringList KeyColumns{DateColumn, TimeColumn};

// The row key: the record's whole day and its time text.
std::vector<TFieldValue> RowKey(const TSignalRec& r) {
    return {std::trunc(r.Date), ShortTextString(r.Time)};
}

// The key of the current row as the table holds it (an empty DATE stays empty).
std::vector<TFieldValue> CurrentRowKey(const TMemTable& table) {
    return {table.Value(DateColumn), table.Value(TimeColumn)};
}

// Deletes the prune target when the table holds more than MaxTableRows: the newest row dated before the cutoff
// day, or without one the oldest row.
void PruneOneRow(TMemTable& table, int today) {
    if (table.RecordCount() <= MaxTableRows) {
        return;
    }
    const double cutoffDay = today - PruneAgeDays;
    const int newerRows = table.CountBefore({cutoffDay, QString()});
    table.SetRecNo(newerRows < table.RecordCount() ? newerRows + 1 : table.RecordCount());
    table.Delete();
}

// Replaces the prices of the row with key (DATE, TIME values) by r's, or appends such a row; then prunes one row
// when the table outgrew MaxTableRows.
void PlaceRow(TMemTable& table, const std::vector<TFieldValue>& key, const TSignalRec& r, int today) {
    if (table.Locate(KeyColumns, key)) {
        table.Edit();
    } else {
        table.Append();
        table.SetValue(DateColumn, key[0]);
        table.SetValue(TimeColumn, key[1]);
    }
    Tdm::AssignPrices(table, r);
    table.Post();
    PruneOneRow(table, today);
}

// Gives the prices their format, TIME its mask, orders the rows and makes the newest current.
void FormatSignalTable(TMemTable& table) {
    if (table.Tag > 0) {
        for (int i = 0; i < table.FieldCount(); ++i) {
            if (table.Field(i).Type == TFieldType::Float) {
                table.SetDisplayFormat(i, PriceFormat(table.Tag).DisplayFormat);
            }
        }
    }
    table.SetEditMask(table.FieldByName(TimeColumn), QString::fromLatin1(TimeEditMask));
    table.SetSortOrder(KeyColumns, /*descending=*/true, /*caseInsensitive=*/true);
    table.First();
}

// Reads a data file's bytes into table as LoadSignalTable does, and remembers state as the file's; a failed
// read is remembered as not read whole.
void LoadSignalBytes(TMemTable& table, const QByteArray& bytes, const TFileState& state) {
    table.PersistentFileState = state;
    table.PersistentFileState.ReadWhole = false;
    table.DefaultFormat().ReadTable(table, bytes);
    table.PersistentFileState.ReadWhole = true;
    FormatSignalTable(table);
}

// Adds the rows of other whose date and time table lacks, then keeps the cap. A row that cannot be posted
// (the file's columns differ) is left out; the copy of the file keeps it.
void AddMissingRows(TMemTable& table, const TMemTable& other, int today) {
    const int date = other.FieldIndex(DateColumn);
    const int time = other.FieldIndex(TimeColumn);
    if (date < 0 || time < 0) {
        return;
    }
    for (int row = 0; row < other.RecordCount(); ++row) {
        if (table.Locate(KeyColumns, {other.RowValue(row, date), other.RowValue(row, time)})) {
            continue;
        }
        try {
            table.Append();
            for (int field = 0; field < table.FieldCount(); ++field) {
                table.SetValue(field, other.RowValue(row, other.FieldIndex(table.Field(field).Name)));
            }
            table.Post();
        } catch (const TFailure&) {
            table.Cancel();
        }
    }
    while (table.RecordCount() > MaxTableRows) {
        PruneOneRow(table, today);
    }
}

// Under the pair's lock: when another writer changed the file since the table last read or wrote it, reads it
// again with the rules of opening and answers true. A file that cannot be read whole leaves the table's rows,
// adds those of the file it could read, and is remembered as not read whole, so its bytes are kept before the
// rewrite.
bool SyncSignalTable(TMemTable& table) {
    TFileCheck check = CheckFile(table.PersistentFile, table.PersistentFileState);
    if (!check.Changed) {
        table.PersistentFileState = check.State;
        return false;
    }
    // The window redraws once, with the rows read and their formats.
    const TControlsSuspension suspension(table);
    // Read into a table of its own first: a file that fails part-way may already have replaced the columns.
    TMemTable fresh;
    fresh.Tag = table.Tag;
    PrepareSignalTable(fresh, table.PersistentFile);
    try {
        LoadSignalBytes(fresh, check.Bytes, check.State);
    } catch (const TFailure&) {
        AddMissingRows(table, fresh, LocalDayNumber());
        table.PersistentFileState = check.State;
        table.PersistentFileState.ReadWhole = false;
        return true;
    }
    LoadSignalBytes(table, check.Bytes, check.State);
    return true;
}

// The one sequence of every rewrite of the pair's file: takes the pair's lock, brings the table up to date,
// applies change (told whether the table was read again), keeps a copy of a file not read whole, writes the
// file and remembers its state, and lets the lock go. A kept copy is told once the lock is released, so that
// no writer waits for the message box. The copy is a notice: the change itself went through.
template <typename TChange> void RewriteSignalFile(TMemTable& table, TChange&& change) {
    QString copy;
    {
        const TPairFileLock lock(table.PersistentFile);
        change(SyncSignalTable(table));
        copy = WriteSignalTable(table);
    }
    if (!copy.isEmpty()) {
        Report({TReportKind::Notice,
                QStringLiteral("The data file \"%1\" could not be read whole; a copy of it as it was is kept as "
                               "\"%2\".")
                    .arg(MessagePath(table.PersistentFile), MessagePath(copy))});
    }
}

QString AsText(const TFieldValue& value) {
    if (const QString* text = std::get_if<QString>(&value)) {
        return *text;
    }
    return {};
}

} // namespace

QString CurrencyFileBaseName(const QString& name) {
    QString kept;
    for (const QChar c : name) {
        const char16_t upper = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c.unicode() - 32) : c.unicode();
        if ((upper >= u'0' && upper <= u'9') || (upper >= u'A' && upper <= u'Z') || upper == u'_') {
            kept += c;
        }
    }
    return kept;
}

QString CurrencyFilePath(const QString& name) {
    return DataFilePath(CurrencyFileBaseName(name) + QStringLiteral(".kvt"));
}

void PrepareSignalTable(TMemTable& table, const QString& path) {
    table.PersistentFile = path;
    table.DefaultFormat().SetBufferSize(TableBufferSize);
    DefineSignalColumns(table);
    table.Open();
}

void LoadSignalTable(TMemTable& table) {
    // A folder in the file's place is no data file: the table opens empty and in order, and the first store
    // reports that the file cannot be created.
    if (!QFileInfo(table.PersistentFile).isFile()) {
        table.PersistentFileState = NoFileState();
        FormatSignalTable(table);
        return;
    }
    QFile file(table.PersistentFile);
    const QByteArray bytes = TBinaryStreamFormat::ReadWholeFile(file);
    LoadSignalBytes(table, bytes, FileStateOf(platform::FileStamp(file), bytes));
}

QString WriteSignalTable(TMemTable& table) {
    TFileState& state = table.PersistentFileState;
    QString copy;
    if (!state.ReadWhole && state.Stamp.IsFile) {
        QFile file(table.PersistentFile); // unchanged since the check: the lock is held
        copy = KeepFileCopy(table.PersistentFile, TBinaryStreamFormat::ReadWholeFile(file));
        state.ReadWhole = true; // its bytes are safe now, also if the write below fails
    }
    const QByteArray written = table.DefaultFormat().WriteTableFile(table, table.PersistentFile);
    state = FileStateOf(platform::FileStamp(table.PersistentFile), written);
    return copy;
}

int LocalDayNumber() {
    return static_cast<int>(DayCountOf(platform::LocalNow().date()));
}

void PlaceRecord(TMemTable& table, const TSignalRec& r, int today) {
    PlaceRow(table, RowKey(r), r, today);
}

Tdm::Tdm(QObject* parent) : QObject(parent) {}

TMemTable* Tdm::OpenCurrencyTable(const QString& name) {
    auto* table = new TMemTable(this);
    RunReporting([&] {
        table->Tag = GetCurrencyDecimals(name);
        PrepareSignalTable(*table, CurrencyFilePath(name));
        LoadSignalTable(*table);
    });
    return table;
}

void Tdm::CloseCurrencyTable(TMemTable* table) {
    if (table != nullptr && table->parent() == this) {
        table->deleteLater();
    }
}

bool Tdm::StoreRecord(TMemTable& table, const TSignalRec& r) {
    return RunReportingEdit(table, [&] {
        RewriteSignalFile(table, [&](bool) { PlaceRecord(table, r, LocalDayNumber()); });
        table.Locate(KeyColumns, RowKey(r)); // the stored row becomes current unless the prune took it
    });
}

bool Tdm::UpdateCurrentRecord(TMemTable& table, const TSignalRec& r) {
    return RunReportingEdit(table, [&] {
        const bool chosenRow = !table.IsEmpty();
        const std::vector<TFieldValue> chosen = CurrentRowKey(table);
        bool reread = false;
        RewriteSignalFile(table, [&](bool fresh) {
            reread = fresh;
            if (!fresh || !chosenRow) {
                table.Edit();
                AssignPrices(table, r);
                table.Post();
                return;
            }
            // The user's prices are kept also when another writer deleted the row meanwhile: it is stored back.
            PlaceRow(table, chosen, r, LocalDayNumber());
        });
        if (reread && chosenRow) {
            table.Locate(KeyColumns, chosen);
        }
    });
}

bool Tdm::DeleteCurrentRecord(TMemTable& table) {
    return RunReporting([&] {
        if (table.IsEmpty()) {
            table.Delete(); // fails: there is no row to delete
        }
        const std::vector<TFieldValue> chosen = CurrentRowKey(table);
        RewriteSignalFile(table, [&](bool fresh) {
            if (!fresh || table.Locate(KeyColumns, chosen)) {
                table.Delete();
                return;
            }
            // Another writer deleted it already: the cursor goes where the delete would have left it.
            if (!table.IsEmpty()) {
                table.SetRecNo(std::min(table.CountBefore(chosen) + 1, table.RecordCount()));
            }
        });
    });
}

bool Tdm::ReadCurrentRecord(TMemTable& table, TSignalRec& r, const QString& name) {
    return RunReporting([&] {
        r.Date = std::trunc(AsDouble(table.Value(DateColumn)));
        WriteShortText(r.Time, AsText(table.Value(TimeColumn)).toLatin1().toStdString());
        WriteShortText(r.Currency, RecordCurrency(name));
        for (const TSignalColumn& column : SignalPriceColumns) {
            r.*column.Number = AsDouble(table.Value(QString::fromLatin1(column.Name)));
        }
    });
}

void Tdm::FollowTableFile(TMemTable& table) {
    if (table.PersistentFile.isEmpty() || table.findChild<TDataFileWatch*>() != nullptr) {
        return;
    }
    auto* watch = new TDataFileWatch(table.PersistentFile, &table);
    connect(watch, &TDataFileWatch::Changed, this, [this, &table] { emit TableFileChanged(&table); });
}

bool Tdm::RereadChangedFile(TMemTable& table) {
    TFileState& known = table.PersistentFileState;
    if (table.State() != TTableState::Browse || !known.Known) {
        return false;
    }
    // The table's own last write (or nothing new): the file is not even read.
    if (platform::FileStamp(table.PersistentFile) == known.Stamp) {
        return false;
    }
    TFileCheck check;
    try {
        check = CheckFile(table.PersistentFile, known);
    } catch (const TFailure&) {
        return false; // unreadable now: the rows shown stay
    }
    if (!check.Changed) {
        known = check.State;
        return false;
    }
    // Read into a table of its own first: only a file read whole replaces the rows.
    TMemTable fresh;
    fresh.Tag = table.Tag;
    try {
        PrepareSignalTable(fresh, table.PersistentFile);
        LoadSignalBytes(fresh, check.Bytes, check.State);
    } catch (const TFailure&) {
        return false;
    }
    const bool hadRow = !table.IsEmpty();
    const std::vector<TFieldValue> current = CurrentRowKey(table);
    const TControlsSuspension suspension(table); // the window redraws once
    try {
        LoadSignalBytes(table, check.Bytes, check.State);
    } catch (const TFailure&) {
        // The same bytes read whole a moment ago: not expected. The next change keeps a copy of the file first.
        known.ReadWhole = false;
        return true;
    }
    if (hadRow && !table.IsEmpty() && !table.Locate(KeyColumns, current)) {
        table.SetRecNo(std::min(table.CountBefore(current) + 1, table.RecordCount()));
    }
    return true;
}

void Tdm::AssignPrices(TMemTable& table, const TSignalRec& r) {
    for (const TSignalColumn& column : SignalPriceColumns) {
        table.SetValue(QString::fromLatin1(column.Name), r.*column.Number);
    }
}

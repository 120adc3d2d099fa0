#pragma once

// An in-memory table of typed columns and rows with a cursor, a maintained sort order and notifications for
// attached displays. The program keeps one per opened currency pair; its file format is TBinaryStreamFormat.

#include "TFailure.h"
#include "TFileState.h"
#include "uDisplayFormat.h"

#include <QCollator>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <variant>
#include <vector>

class TBinaryStreamFormat;
class TCell;
class TRowStore;

// The column types a table can hold. Files store them by name: FieldTypeName in TBinaryStreamFormat.h.
enum class TFieldType {
    SmallInt,
    Integer,
    Word,
    AutoInc,
    Boolean,
    Float,
    Currency,
    BCD,
    LargeInt,
    Date,
    Time,
    DateTime,
    String,
    FixedChar,
    Bytes,
    VarBytes,
    Blob,
    Memo,
    Graphic,
    FmtMemo,
    ParadoxOle,
    DBaseOle,
    TypedBinary,
    ADT,
    Array,
    SQLTimeStamp,
    FMTBcd,
};

// How a column's non-empty value is held: Integer as qint64, Boolean as bool, Extended as double (a Date is a
// whole day count since 30 December 1899, a Time a fraction of a day), Text as QString.
enum class TValueKind { Integer, Boolean, Extended, Text };

constexpr TValueKind ValueKindOf(TFieldType type) {
    switch (type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
        return TValueKind::Integer;
    case TFieldType::Boolean:
        return TValueKind::Boolean;
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::LargeInt:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return TValueKind::Extended;
    default:
        return TValueKind::Text;
    }
}

// A column's value; std::monostate is the empty value (no value), which sorts before every value.
using TFieldValue = std::variant<std::monostate, qint64, bool, double, QString>;

enum class TFieldKind { Data, Calculated, Lookup, InternalCalc, Aggregate };

struct TFieldDef {
    QString Name{};
    TFieldType Type = TFieldType::String;
    int Size = 0;           // text columns: most characters kept (0: no limit); other types: always 0
    bool Required = false;  // a posted row must have a value here
    QString DisplayLabel{}; // empty: the name is shown
    QString EditMask{};     // e.g. "!90:00;0; " for TIME; shapes the display text of a text column
    int DisplayWidth = 0;   // 0: the type's default
    bool ReadOnly = false;
    TFieldKind Kind = TFieldKind::Data;
    QString DefaultExpression{};
    QString DisplayFormat{}; // e.g. "###,##0.0000" for number columns; empty: the default number display

    QString DisplayName() const { return DisplayLabel.isEmpty() ? Name : DisplayLabel; }
    // The set width, or the type's default: the size for text columns, 10 for all others.
    int EffectiveDisplayWidth() const;
};

// The size a column of type keeps for size, as AddField sets it: texts keep a positive size, all others 0.
inline int StoredSize(TFieldType type, int size) {
    return ValueKindOf(type) == TValueKind::Text && size > 0 ? size : 0;
}

// An index definition as a file stores it. The table keeps and writes these; its row order comes from
// SetSortOrder alone.
struct TIndexDef {
    QString Name{};
    QString Fields{};
    QString DisplayName{};
    bool Descending = false;
    bool CaseInsensitive = false;
    bool NonMaintained = false;
    bool Unique = false;
};

// Row statuses as files store them. Rows the program creates or changes are unchanged (0); a row read from a
// file keeps its status, and a deleted one (3) is never shown.
enum TRowStatus : int { rsUnchanged = 0, rsModified = 1, rsInserted = 2, rsDeleted = 3 };

// One version of a row: its status and one value per column, in column order.
struct TRowData {
    int Status = rsUnchanged;
    std::vector<TFieldValue> Values;
};

enum class TTableState { Inactive, Browse, Edit, Insert };

class TMemTable : public QObject {
    Q_OBJECT
public:
    explicit TMemTable(QObject* parent = nullptr);
    ~TMemTable() override;

    // --- Columns. Columns are defined while the table is closed.

    // Closes the table (its rows go) and removes every column; the sort order goes with them.
    void ClearFields();
    // Throws TFailure when the table is open. Sizes of non-text columns and negative sizes become 0.
    void AddField(TFieldDef def);
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    // index must be 0..FieldCount()-1. A column's name, type and size are fixed once added; its other properties
    // change through the setters below, which tell attached displays.
    const TFieldDef& Field(int index) const { return FFields.at(static_cast<std::size_t>(index)); }
    // Case-insensitive; -1 when missing.
    int FieldIndex(const QString& name) const;
    // As FieldIndex, but throws TFailure "Field '%s' not found" when missing.
    int FieldByName(const QString& name) const;
    // Display properties may change at any time; attached displays are told.
    void SetDisplayLabel(int field, const QString& label);
    void SetEditMask(int field, const QString& mask);
    void SetDisplayFormat(int field, const QString& format);
    void SetDisplayWidth(int field, int width);
    void SetRequired(int field, bool required);
    void SetReadOnly(int field, bool readOnly);

    const std::vector<TIndexDef>& IndexDefs() const { return FIndexDefs; }
    void SetIndexDefs(std::vector<TIndexDef> defs) { FIndexDefs = std::move(defs); }

    // --- Open / close. Closing discards the rows; columns, index definitions and sort order stay.
    void Open();
    void Close();
    bool IsOpen() const { return FState != TTableState::Inactive; }
    TTableState State() const { return FState; }

    // --- Rows and cursor, all in row order. Moving the cursor while a row is edited posts it first.
    int RecordCount() const;
    bool IsEmpty() const;
    void First(); // sets Bof
    void Last();  // sets Eof
    void Next();  // at the last row only sets Eof
    void Prior(); // at the first row only sets Bof
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    int RecNo() const;        // 1 for the first row in order; -1 when empty or while a new row is appended
    void SetRecNo(int recNo); // ignored unless 1..RecordCount()

    // --- Values of the current row, or of the row being edited.
    TFieldValue Value(int field) const;
    TFieldValue Value(const QString& name) const;
    // Needs the Edit or Insert state. Stores value as the column holds it: a text cut to the column's size
    // (an empty text is the empty value), a Date as its whole day, an integer in a number column as a double.
    // Throws TFailure for a read-only column, a value of the wrong kind, or an integer beyond the range of the
    // column's type (SmallInt and Word 16 bits, the other integer types 32 bits).
    void SetValue(int field, const TFieldValue& value);
    void SetValue(const QString& name, const TFieldValue& value);
    // The current row's text as displays show it (see RowDisplayText).
    QString DisplayText(int field) const;

    // --- Random access for displays; position is 0-based in row order and the cursor does not move.

    // The empty value outside the rows or columns.
    TFieldValue RowValue(int position, int field) const;
    // Date in the locale's short date format, a text column through its edit mask, a number through its
    // display format; empty for the empty value and outside the rows or columns.
    QString RowDisplayText(int position, int field) const;
    // A copy of the row's status and values. Throws TFailure when position is not 0..RecordCount()-1.
    TRowData Row(int position) const;
    // Earlier versions of the row a file carried; kept in memory, never written again.
    const std::vector<TRowData>& OlderVersions(int position) const;

    // --- Editing.

    // Starts a new row in the edit buffer (Insert state); Post adds it.
    void Append();
    // Starts editing the current row (Edit state); on an empty table this starts a new row, as Append.
    void Edit();
    // Throws TFailure "Field '%s' must have a value" for the first required column without a value and keeps
    // the row in edit. Otherwise stores the row with status unchanged (0), moves it at once to its place in
    // the order and makes it current.
    void Post();
    void Cancel();
    // Deletes the current row; the row after it becomes current, or the new last row when it was the last.
    // While a new row is appended this only cancels it. Throws TFailure "Cannot perform this operation on
    // an empty dataset" when there is no row.
    void Delete();

    // --- Maintained order: posted rows take their place at once, rows with equal keys keep no order.

    // Orders by the named columns; texts compare in the locale's collation. The empty value sorts before
    // every value in either direction. Throws TFailure "Field '%s' not found". The current row stays current.
    void SetSortOrder(const QStringList& fields, bool descending, bool caseInsensitive);
    void ClearSortOrder();
    bool HasSortOrder() const { return !FSortColumns.empty(); }

    // Moves to the first row in order whose columns fields equal key (texts case-insensitive) and returns
    // true; returns false and stays when none does. Bisects when fields lead a case-insensitive order, else
    // walks every row. A QString key compares as text even when empty; std::monostate is the empty value.
    bool Locate(const QStringList& fields, const std::vector<TFieldValue>& key);
    // The number of rows that sort before key, compared on the first key.size() order columns; 0 when the
    // table has no order. Keys are taken as Locate takes them, e.g. {day, QString()} counts the rows of
    // later days and of that day, since "" sorts after every time in a descending order.
    int CountBefore(const std::vector<TFieldValue>& key) const;

    // --- Display updates: DataChanged, CurrentChanged and StateChanged are held back while suspended
    // (nested) and emitted when the last suspension ends, each once if it was due.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // --- Locale of display texts (short date, separators) and of text collation; the system locale until set.
    void SetLocale(const QLocale& locale);

    // --- The file format object, owned by the table.
    TBinaryStreamFormat& DefaultFormat() { return *FDefaultFormat; }
    const TBinaryStreamFormat& DefaultFormat() const { return *FDefaultFormat; }

    // Free for the owner: the program keeps the pair's data-file path, its number of decimals and what it last
    // saw of the data file here.
    QString PersistentFile;
    int Tag = 0;
    TFileState PersistentFileState;

    // --- The file format's way in: TLoad fills the table from a file, TSave shows the writer the rows as stored.
    // Both deal in values only and are defined in the table's private TMemTableAccess.h.
    class TLoad;
    class TSave;

signals:
    void DataChanged();    // rows, values or columns changed
    void CurrentChanged(); // the current row or the Bof/Eof flags changed
    void StateChanged();   // the table opened, closed, or started or ended an edit

private:
    // A row a file marked deleted: kept in memory, but out of the rows, the count and the written file.
    struct TDeletedRow {
        TRowData Current;
        std::vector<TRowData> Older;
    };

    void CheckOpen() const;
    void CheckBrowseMode();
    QString FormatValue(int field, const TFieldValue& value) const;
    // Cells of a sort column in the table's order: empty first, then by value, reversed when descending.
    int CompareInOrder(const TCell& x, const TCell& y) const;
    int CompareRowToKey(std::span<const TCell> row, std::span<const TCell> key) const;
    int CompareRows(std::span<const TCell> a, std::span<const TCell> b) const;
    // key's values as the columns store them, in the one row of the store given.
    void KeyFor(const std::vector<int>& columns, const std::vector<TFieldValue>& key, TRowStore& stored) const;
    // The first row, in order, that does not sort before key (the order's leading columns); RecordCount() if none.
    int FirstRowNotBefore(std::span<const TCell> key) const;
    // Where the last row goes among the others: after the rows that sort before it or with it.
    int PlaceForLast() const;
    void ResolveSortOrder();
    void SortRows();
    // Notifies CurrentChanged when anything changed, or always when rowChanged (another row is under the cursor).
    void MoveCursor(int position, bool bof, bool eof, bool rowChanged = false);
    void SetState(TTableState state);
    void NotifyData();
    void NotifyCurrent();
    void NotifyState();
    void CheckField(int index) const;
    TFieldDef& MutableField(int index);

    std::vector<TFieldDef> FFields;
    std::vector<TIndexDef> FIndexDefs;
    std::unique_ptr<TRowStore> FRows; // always FieldCount() cells wide
    std::vector<TDeletedRow> FDeletedRows;
    TTableState FState = TTableState::Inactive;
    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;
    std::vector<TFieldValue> FBuffer;

    QStringList FSortFields;
    std::vector<int> FSortColumns;
    bool FSortDescending = false;
    bool FSortCaseInsensitive = false;

    QLocale FLocale;
    QCollator FCollator;       // the order's collation
    QCollator FLocateCollator; // always case-insensitive, for Locate's equality
    TNumberSeparators FSeparators;
    QChar FTimeSeparator;
    QString FDateFormat; // the locale's short date, with four-digit years

    int FDisableCount = 0;
    bool FPendingData = false;
    bool FPendingCurrent = false;
    bool FPendingState = false;

    std::unique_ptr<TBinaryStreamFormat> FDefaultFormat;
};

// Suspends a table's display updates for a scope; they resume even when the scope ends with an exception.
class TControlsSuspension {
public:
    explicit TControlsSuspension(TMemTable& table) : FTable(table) { FTable.DisableControls(); }
    ~TControlsSuspension() { FTable.EnableControls(); }
    TControlsSuspension(const TControlsSuspension&) = delete;
    TControlsSuspension& operator=(const TControlsSuspension&) = delete;

private:
    TMemTable& FTable;
};

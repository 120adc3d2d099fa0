/*
 * Holds a table of typed rows in memory behind a cursor, with browse, edit and insert states, an
 * optional sort order and delayed change signals. Field definitions live in FFields and row cells
 * in a TRowStore. Edits go into FBuffer and reach the store only through Post, which places the
 * row by the sort order. Navigation and order changes first post any pending edit through
 * CheckBrowseMode. Changes are reported through NotifyData, NotifyCurrent or NotifyState, which
 * hold signals back while DisableControls is in force. TLoad fills the table column by column
 * inside one such suspension, and TSave reads statuses and cells back out.
 */
#include "TMemTable.h"

#include "TBinaryStreamFormat.h"
#include "TMemTableAccess.h"
#include "TRowStore.h"
#include "uDayCount.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// Only the std::monostate alternative counts as empty; an empty QString or a zero is still a value
// here.
bool IsEmptyValue(const TFieldValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

// Returns -1, 0 or 1. For example, CompareNumbers(NaN, 1.0) is 1 and two NaNs compare equal.
int CompareNumbers(double a, double b) {
    // NaN sorts after every number so that the order stays strict and weak.
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) {
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Two texts go through the collator, booleans put false before true, and two integers compare
// exactly without a round trip through double. An integer meeting a number is widened, so 3 and
// 3.0 compare equal. Any other pairing falls back to the variant index of the cell.
int CompareNonEmpty(const TCell& a, const TCell& b, const QCollator& collator) {
    if (a.IsText() && b.IsText()) {
        const int c = collator.compare(a.Text(), b.Text());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.IsBoolean() && b.IsBoolean()) {
        return a.Boolean() == b.Boolean() ? 0 : (a.Boolean() ? 1 : -1);
    }
    if (a.IsInteger() && b.IsInteger()) {
        return a.Integer() < b.Integer() ? -1 : (a.Integer() > b.Integer() ? 1 : 0);
    }
    const auto asNumber = [](const TCell& cell, double& number) {
        if (cell.IsNumber()) {
            number = cell.Number();
            return true;
        }
        if (cell.IsInteger()) {
            number = static_cast<double>(cell.Integer());
            return true;
        }
        return false;
    };
    double x = 0;
    double y = 0;
    if (asNumber(a, x) && asNumber(b, y)) {
        return CompareNumbers(x, y);
    }
    // Values of different kinds only meet through a caller's key; keep them apart consistently.
    return a.ValueIndex() < b.ValueIndex() ? -1 : (a.ValueIndex() > b.ValueIndex() ? 1 : 0);
}

// Empty first, then by value.
int CompareCells(const TCell& a, const TCell& b, const QCollator& collator) {
    if (a.IsEmpty() || b.IsEmpty()) {
        return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
    }
    return CompareNonEmpty(a, b, collator);
}

// Turns the fractional part of a day count into a time of day. For 2.75 the fraction is 0.75 of
// 86400000 ms, which is 18:00. For -1.25 the sign is dropped and 0.25 gives 06:00. A fraction that
// rounds up to a whole day wraps to midnight through the modulo.
QTime TimeOfDayFraction(double value) {
    const double fraction = std::fabs(value - std::trunc(value));
    const auto milliseconds = static_cast<int>(std::llround(fraction * 86400000.0)) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(milliseconds);
}

// The first of rows 0..count-1 for which before is false, count when there is none; before holds for the rows up to
// that one and for none after it.
template <class TBefore> int Bisect(int count, TBefore&& before) {
    int low = 0;
    int high = count;
    // Example: with count 5 and before true only for rows 0 and 1, low and high close in on 2.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Throws TFailure with the text message() makes; the text is only made on failure.
template <class TMessage> void Require(bool condition, TMessage&& message) {
    if (!condition) {
        throw TFailure(message());
    }
}

} // namespace

// A width set on the field wins. Otherwise text fields show as many characters as their stored
// Size, and every other kind takes 10.
int TFieldDef::EffectiveDisplayWidth() const {
    if (DisplayWidth > 0) {
        return DisplayWidth;
    }
    return ValueKindOf(Type) == TValueKind::Text ? Size : 10;
}

// Starts closed with no fields, in the system locale; the separators and date format taken here
// change again only through SetLocale.
TMemTable::TMemTable(QObject* parent)
    : QObject(parent), FRows(std::make_unique<TRowStore>()), FLocale(QLocale::system()), FCollator(FLocale),
      FLocateCollator(FLocale), FSeparators(SystemNumberSeparators()), FTimeSeparator(SystemTimeSeparator()),
      FDateFormat(ShortDateFormat(FLocale)), FDefaultFormat(std::make_unique<TBinaryStreamFormat>()) {
    // The Locate collator is made case-insensitive once here, while the sort collator's case
    // setting is chosen by SetSortOrder.
    FLocateCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

TMemTable::~TMemTable() = default;

// --- Columns

void TMemTable::ClearFields() {
    // Closing first drops the rows and any edit buffer, so the store can be reset to zero columns.
    // The sort order goes with the fields because its columns no longer exist.
    Close();
    FFields.clear();
    FRows->Reset(0);
    ClearSortOrder();
    NotifyData();
}

void TMemTable::AddField(TFieldDef def) {
    // Fields can only change on a closed table, since each stored row has one cell per field;
    // StoredSize then normalises the size for the type.
    Require(!IsOpen(), [&] { return QStringLiteral("Cannot perform this operation on an open dataset"); });
    def.Size = StoredSize(def.Type, def.Size);
    FFields.push_back(std::move(def));
    FRows->Reset(FieldCount()); // a closed table holds no rows
    NotifyData();
}

// Matches names without regard to case and returns the first match, or -1; FieldByName throws
// instead.
int TMemTable::FieldIndex(const QString& name) const {
    for (std::size_t i = 0; i < FFields.size(); ++i) {
        if (FFields[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TMemTable::FieldByName(const QString& name) const {
    const int index = FieldIndex(name);
    Require(index >= 0, [&] { return QStringLiteral("Field '%1' not found").arg(name); });
    return index;
}

void TMemTable::CheckField(int index) const {
    Require(index >= 0 && index < FieldCount(),
            [&] { return QStringLiteral("Field index out of range (%1)").arg(index); });
}

// Returns a reference into FFields, which stays valid only until the field list changes.
TFieldDef& TMemTable::MutableField(int index) {
    CheckField(index);
    return FFields[static_cast<std::size_t>(index)];
}

// This and the following setters change only the definition, never a stored value, then report a
// data change so views redraw.
void TMemTable::SetDisplayLabel(int field, const QString& label) {
    MutableField(field).DisplayLabel = label;
    NotifyData();
}

void TMemTable::SetEditMask(int field, const QString& mask) {
    MutableField(field).EditMask = mask;
    NotifyData();
}

void TMemTable::SetDisplayFormat(int field, const QString& format) {
    MutableField(field).DisplayFormat = format;
    NotifyData();
}

void TMemTable::SetDisplayWidth(int field, int width) {
    MutableField(field).DisplayWidth = width;
    NotifyData();
}

void TMemTable::SetRequired(int field, bool required) {
    MutableField(field).Required = required;
    NotifyData();
}

void TMemTable::SetReadOnly(int field, bool readOnly) {
    MutableField(field).ReadOnly = readOnly;
    NotifyData();
}

// --- Open / close

void TMemTable::Open() {
    // Opening leaves the cursor on the first row, or at -1 with both BOF and EOF set when there
    // are no rows.
    if (IsOpen()) {
        return;
    }
    SetState(TTableState::Browse);
    MoveCursor(IsEmpty() ? -1 : 0, true, IsEmpty());
    NotifyData();
}

void TMemTable::Close() {
    if (!IsOpen()) {
        return;
    }
    // Closing discards every row, the deleted rows kept from a file and any unposted edit; the
    // field definitions stay.
    FRows->Clear();
    FDeletedRows.clear();
    FBuffer.clear();
    SetState(TTableState::Inactive);
    MoveCursor(-1, true, true);
    NotifyData();
}

void TMemTable::CheckOpen() const {
    Require(IsOpen(), [&] { return QStringLiteral("Cannot perform this operation on a closed dataset"); });
}

void TMemTable::CheckBrowseMode() {
    // Because navigation calls this, moving away from an edited row posts it, and it may throw if
    // a required field is empty.
    if (FState == TTableState::Edit || FState == TTableState::Insert) {
        Post();
    }
}

// --- Cursor

int TMemTable::RecordCount() const {
    return FRows->Count();
}

bool TMemTable::IsEmpty() const {
    return FRows->IsEmpty();
}

void TMemTable::MoveCursor(int position, bool bof, bool eof, bool rowChanged) {
    // With rowChanged false, a move to the same place with the same flags sends nothing. Post,
    // Delete and sorting pass true because the row under the cursor changed even if its position
    // did not.
    if (!rowChanged && position == FCurrent && bof == FBof && eof == FEof) {
        return;
    }
    FCurrent = position;
    FBof = bof;
    FEof = eof;
    NotifyCurrent();
}

void TMemTable::First() {
    CheckOpen();
    CheckBrowseMode();
    MoveCursor(IsEmpty() ? -1 : 0, true, IsEmpty());
}

void TMemTable::Last() {
    CheckOpen();
    CheckBrowseMode();
    MoveCursor(RecordCount() - 1, IsEmpty(), true);
}

void TMemTable::Next() {
    CheckOpen();
    CheckBrowseMode();
    if (FEof) {
        return;
    }
    // At the last row the cursor stays put and only EOF is set, so a loop over Next sees the last
    // row once.
    if (FCurrent + 1 < RecordCount()) {
        MoveCursor(FCurrent + 1, false, false);
    } else {
        MoveCursor(FCurrent, IsEmpty(), true);
    }
}

void TMemTable::Prior() {
    CheckOpen();
    CheckBrowseMode();
    if (FBof) {
        return;
    }
    // At the first row the cursor stays and BOF is set; EOF is set as well only when there are no
    // rows.
    if (FCurrent > 0) {
        MoveCursor(FCurrent - 1, false, false);
    } else {
        MoveCursor(FCurrent, true, IsEmpty());
    }
}

int TMemTable::RecNo() const {
    // Record numbers are 1-based; an insert in progress has no number yet.
    if (FState == TTableState::Insert || FCurrent < 0) {
        return -1;
    }
    return FCurrent + 1;
}

void TMemTable::SetRecNo(int recNo) {
    // Out-of-range numbers, a closed table and the row already current are ignored without error.
    if (!IsOpen() || recNo < 1 || recNo > RecordCount() || recNo - 1 == FCurrent) {
        return;
    }
    CheckBrowseMode();
    // Posting a new row may have moved the rows; the number still names a row in the new order.
    if (recNo <= RecordCount()) {
        MoveCursor(recNo - 1, false, false);
    }
}

// --- Values

TFieldValue TMemTable::Value(int field) const {
    CheckField(field);
    // While editing or inserting, values come from the unposted buffer, not the store.
    if (FState == TTableState::Edit || FState == TTableState::Insert) {
        return FBuffer[static_cast<std::size_t>(field)];
    }
    // With no current row FCurrent is -1, and RowValue then gives the empty value.
    return RowValue(FCurrent, field);
}

TFieldValue TMemTable::Value(const QString& name) const {
    return Value(FieldByName(name));
}

void TMemTable::SetValue(int field, const TFieldValue& value) {
    CheckField(field);
    const TFieldDef& def = FFields[static_cast<std::size_t>(field)];
    Require(FState == TTableState::Edit || FState == TTableState::Insert,
            [&] { return QStringLiteral("Dataset not in edit or insert mode"); });
    Require(!def.ReadOnly, [&] { return QStringLiteral("Field '%1' cannot be modified").arg(def.Name); });
    // The value is converted to the field's stored form under the Edit rules before it enters the
    // buffer; only Post moves it into the row.
    TFieldValue stored = StoredValue(def, value, TStoring::Edit);
    FBuffer[static_cast<std::size_t>(field)] = std::move(stored);
    NotifyData();
}

void TMemTable::SetValue(const QString& name, const TFieldValue& value) {
    SetValue(FieldByName(name), value);
}

TFieldValue TMemTable::RowValue(int position, int field) const {
    // Out-of-range rows or fields give the empty value rather than throwing, so views can ask for
    // any cell.
    if (position < 0 || position >= RecordCount() || field < 0 || field >= FieldCount()) {
        return std::monostate{};
    }
    return FRows->Cells(position)[static_cast<std::size_t>(field)].Value();
}

QString TMemTable::RowDisplayText(int position, int field) const {
    if (field < 0 || field >= FieldCount()) {
        return QString();
    }
    return FormatValue(field, RowValue(position, field));
}

QString TMemTable::DisplayText(int field) const {
    CheckField(field);
    return FormatValue(field, Value(field));
}

// Picks the text by the value's alternative and then by field type. Texts pass through the edit
// mask, and integers use the display format only when one is set. Doubles in date, time or
// date-time fields print as calendar values. A day count with no date, or a non-finite time, falls
// through to FormatFloat. The empty value gives an empty string.
QString TMemTable::FormatValue(int field, const TFieldValue& value) const {
    const TFieldDef& def = FFields[static_cast<std::size_t>(field)];
    if (const auto* text = std::get_if<QString>(&value)) {
        return def.EditMask.isEmpty() ? *text : FormatMaskText(def.EditMask, *text, FTimeSeparator);
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (const auto* integer = std::get_if<qint64>(&value)) {
        return def.DisplayFormat.isEmpty() ? QString::number(*integer)
                                           : FormatFloat(def.DisplayFormat, static_cast<double>(*integer), FSeparators);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        switch (def.Type) {
        case TFieldType::Date:
            if (const std::optional<QDate> date = DateOfDayCount(*number)) {
                return DateText(*date, FLocale, FDateFormat);
            }
            break;
        case TFieldType::Time:
            if (std::isfinite(*number)) {
                return FLocale.toString(TimeOfDayFraction(*number), QLocale::ShortFormat);
            }
            break;
        case TFieldType::DateTime:
            if (const std::optional<QDate> date = DateOfDayCount(*number)) {
                const QTime time = TimeOfDayFraction(*number);
                const QString dateText = DateText(*date, FLocale, FDateFormat);
                // A date-time whose time part is exactly midnight prints the date alone, so 3.0
                // shows only a date while 3.5 adds 12:00.
                return time.msecsSinceStartOfDay() == 0
                           ? dateText
                           : dateText + u' ' + FLocale.toString(time, QLocale::ShortFormat);
            }
            break;
        default:
            break;
        }
        return FormatFloat(def.DisplayFormat, *number, FSeparators);
    }
    return QString();
}

TRowData TMemTable::Row(int position) const {
    // Both accessors throw the list-index message for a position outside 0..RecordCount()-1.
    Require(position >= 0 && position < RecordCount(),
            [&] { return QStringLiteral("List index out of bounds (%1)").arg(position); });
    return FRows->Data(position);
}

const std::vector<TRowData>& TMemTable::OlderVersions(int position) const {
    Require(position >= 0 && position < RecordCount(),
            [&] { return QStringLiteral("List index out of bounds (%1)").arg(position); });
    // These are the versions a file carried for the row; the reference points into the store's row
    // head.
    return FRows->Head(position).Older;
}

// --- Editing

void TMemTable::SetState(TTableState state) {
    if (FState == state) {
        return;
    }
    FState = state;
    NotifyState();
}

void TMemTable::Append() {
    CheckOpen();
    CheckBrowseMode();
    // The buffer starts with one empty value per field. The cursor stays where it was, and RecNo
    // reports -1 until Post.
    FBuffer.assign(FFields.size(), TFieldValue{});
    SetState(TTableState::Insert);
    NotifyCurrent();
}

void TMemTable::Edit() {
    CheckOpen();
    if (FState == TTableState::Edit || FState == TTableState::Insert) {
        return;
    }
    // Editing an empty table turns into an append, since there is no row to copy.
    if (IsEmpty()) {
        Append();
        return;
    }
    // The buffer is a copy of the current row, so Cancel can drop it without touching the store.
    FBuffer = FRows->Data(FCurrent).Values;
    SetState(TTableState::Edit);
}

void TMemTable::Post() {
    if (FState != TTableState::Edit && FState != TTableState::Insert) {
        return;
    }
    // Required is enforced only on Data fields and only at posting, so values may be filled in any
    // order while editing.
    for (std::size_t i = 0; i < FFields.size(); ++i) {
        const TFieldDef& def = FFields[i];
        Require(!(def.Required && def.Kind == TFieldKind::Data && IsEmptyValue(FBuffer[i])),
                [&] { return QStringLiteral("Field '%1' must have a value").arg(def.Name); });
    }
    if (FState == TTableState::Edit) {
        // The row keeps the earlier versions a file carried.
        TRowStore::TRowHead head = FRows->Remove(FCurrent);
        // Removing and re-appending puts the edited row last, so the placement below treats edits
        // and inserts alike.
        FRows->AppendRow(FBuffer);
        FRows->Head(RecordCount() - 1).Older = std::move(head.Older);
    } else {
        FRows->AppendRow(FBuffer);
    }
    FBuffer.clear();
    // Example: with sort keys 1, 3, 3, 5 and a posted 3, PlaceForLast returns 3, so the row goes
    // after the rows equal to it. An unsorted insert stays last.
    int position = RecordCount() - 1;
    if (HasSortOrder()) {
        position = PlaceForLast();
    } else if (FState == TTableState::Edit) {
        position = FCurrent; // an unordered table keeps the row where it was
    }
    FRows->Move(RecordCount() - 1, position);
    SetState(TTableState::Browse);
    // rowChanged is true because the row under the cursor now holds the posted values.
    MoveCursor(position, false, false, true);
    NotifyData();
}

void TMemTable::Cancel() {
    if (FState != TTableState::Edit && FState != TTableState::Insert) {
        return;
    }
    // Only the buffer is dropped and the store is untouched; after a cancelled insert the cursor
    // shows the row it was on before Append.
    FBuffer.clear();
    SetState(TTableState::Browse);
    NotifyData();
    NotifyCurrent();
}

void TMemTable::Delete() {
    CheckOpen();
    if (FState == TTableState::Insert) {
        // Deleting during an insert just abandons the new row.
        Cancel();
        return;
    }
    Require(!IsEmpty(), [&] { return QStringLiteral("Cannot perform this operation on an empty dataset"); });
    if (FState == TTableState::Edit) {
        FBuffer.clear();
        SetState(TTableState::Browse);
    }
    FRows->Remove(FCurrent);
    // The cursor keeps its position, which now holds the next row, or steps back when the last row
    // went: deleting position 2 of three rows leaves it at 1. Deleting the only row leaves -1 with
    // BOF and EOF set.
    MoveCursor(std::min(FCurrent, RecordCount() - 1), IsEmpty(), IsEmpty(), true);
    NotifyData();
}

// --- Order

int TMemTable::CompareInOrder(const TCell& x, const TCell& y) const {
    const int c = CompareCells(x, y, FCollator);
    // The empty value stays first in a descending order too.
    return FSortDescending && !x.IsEmpty() && !y.IsEmpty() ? -c : c;
}

// The first unequal sort column decides, and rows equal on all of them compare 0.
int TMemTable::CompareRows(std::span<const TCell> a, std::span<const TCell> b) const {
    for (const int column : FSortColumns) {
        const auto index = static_cast<std::size_t>(column);
        if (const int c = CompareInOrder(a[index], b[index]); c != 0) {
            return c;
        }
    }
    return 0;
}

int TMemTable::CompareRowToKey(std::span<const TCell> row, std::span<const TCell> key) const {
    // key[i] is matched against the i-th sort column, so a key shorter than the order compares
    // equal to every row sharing its prefix; callers keep it no longer than the order.
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (const int c = CompareInOrder(row[static_cast<std::size_t>(FSortColumns[i])], key[i]); c != 0) {
            return c;
        }
    }
    return 0;
}

// Converts the key under the Key rules into a one-row store, so keys compare as TCell exactly like
// rows. Columns or values beyond the shorter list are ignored.
void TMemTable::KeyFor(const std::vector<int>& columns, const std::vector<TFieldValue>& key, TRowStore& stored) const {
    const std::size_t count = std::min(columns.size(), key.size());
    std::vector<TFieldValue> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(StoredValue(FFields[static_cast<std::size_t>(columns[i])], key[i], TStoring::Key));
    }
    stored.Reset(static_cast<int>(count));
    stored.AppendRow(values);
}

int TMemTable::FirstRowNotBefore(std::span<const TCell> key) const {
    // Needs the rows in sort order. For rows 1, 1, 3, 5 and key 3 it returns 2.
    return Bisect(RecordCount(), [&](int row) { return CompareRowToKey(FRows->Cells(row), key) < 0; });
}

int TMemTable::PlaceForLast() const {
    // Searches only the rows before the last one, the row just posted, for the first that sorts
    // after it.
    const std::span<const TCell> row = FRows->Cells(RecordCount() - 1);
    return Bisect(RecordCount() - 1, [&](int other) { return CompareRows(row, FRows->Cells(other)) >= 0; });
}

void TMemTable::SortRows() {
    if (!HasSortOrder() || RecordCount() < 2) {
        return;
    }
    // Sorts a permutation of row indices and reorders the store once; stable_sort keeps rows with
    // equal keys in their present order.
    std::vector<std::size_t> order(static_cast<std::size_t>(RecordCount()));
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto before = [this](std::size_t a, std::size_t b) {
        return CompareRows(FRows->Cells(static_cast<int>(a)), FRows->Cells(static_cast<int>(b))) < 0;
    };
    // A file holds its rows in the order they were written, which is mostly this order already.
    if (std::is_sorted(order.begin(), order.end(), before)) {
        return;
    }
    std::stable_sort(order.begin(), order.end(), before);
    // The current row is followed to its new index so the cursor keeps showing it; at -1 there is
    // nothing to follow.
    int current = FCurrent;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == FCurrent) {
            current = static_cast<int>(i);
        }
    }
    FRows->Reorder(order);
    if (current != FCurrent) {
        MoveCursor(current, false, false, true);
    }
}

void TMemTable::SetSortOrder(const QStringList& fields, bool descending, bool caseInsensitive) {
    QStringList names;
    std::vector<int> columns;
    // Every name is resolved before anything changes, so an unknown field throws while the old
    // order and any pending edit are still in place.
    for (const QString& name : fields) {
        names.append(name.trimmed());
        columns.push_back(FieldByName(names.back()));
    }
    CheckBrowseMode();
    FSortFields = std::move(names);
    FSortColumns = std::move(columns);
    FSortDescending = descending;
    FSortCaseInsensitive = caseInsensitive;
    // Only the sort collator follows the case flag.
    FCollator.setCaseSensitivity(caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    SortRows();
    NotifyData();
}

void TMemTable::ClearSortOrder() {
    // Clears names and columns only and sends no signal; the callers report the change.
    FSortFields.clear();
    FSortColumns.clear();
}

void TMemTable::ResolveSortOrder() {
    // Maps the stored sort names onto the current fields after a load may have replaced them. The
    // indices can shift even when every name is still present.
    std::vector<int> columns;
    for (const QString& name : FSortFields) {
        const int index = FieldIndex(name);
        if (index < 0) {
            ClearSortOrder(); // the new columns lack one the order named
            return;
        }
        columns.push_back(index);
    }
    FSortColumns = std::move(columns);
}

bool TMemTable::Locate(const QStringList& fields, const std::vector<TFieldValue>& key) {
    std::vector<int> columns;
    for (const QString& name : fields) {
        // Names are checked first, so an unknown field throws even on a closed table, which
        // otherwise just returns false.
        columns.push_back(FieldByName(name.trimmed()));
    }
    if (!IsOpen()) {
        return false;
    }
    CheckBrowseMode();
    // A key shorter than the field list limits the match to its leading fields.
    columns.resize(std::min(columns.size(), key.size()));
    TRowStore keyRow;
    KeyFor(columns, key, keyRow);
    const std::span<const TCell> stored = keyRow.Cells(0);

    // Binary search is used only when the key fields lead the sort order and that order is
    // case-insensitive. The scan compares with the case-insensitive Locate collator, and both
    // paths must agree on which rows are equal.
    const bool leadsOrder = HasSortOrder() && FSortCaseInsensitive && columns.size() <= FSortColumns.size() &&
                            std::equal(columns.begin(), columns.end(), FSortColumns.begin());
    int found = -1;
    if (leadsOrder) {
        const int first = FirstRowNotBefore(stored);
        if (first < RecordCount() && CompareRowToKey(FRows->Cells(first), stored) == 0) {
            found = first;
        }
    } else {
        // Otherwise every row is scanned from the top and the first match wins.
        for (int row = 0; row < RecordCount() && found < 0; ++row) {
            const std::span<const TCell> cells = FRows->Cells(row);
            bool equal = true;
            for (std::size_t i = 0; i < columns.size() && equal; ++i) {
                equal = CompareCells(cells[static_cast<std::size_t>(columns[i])], stored[i], FLocateCollator) == 0;
            }
            if (equal) {
                found = row;
            }
        }
    }
    if (found < 0) {
        return false;
    }
    // The cursor moves only on success; a miss leaves it where it was.
    MoveCursor(found, false, false);
    return true;
}

int TMemTable::CountBefore(const std::vector<TFieldValue>& key) const {
    // Gives the number of rows that sort before the key, which is where a row with that key would
    // go.
    if (!HasSortOrder()) {
        return 0;
    }
    TRowStore stored;
    KeyFor(FSortColumns, key, stored);
    return FirstRowNotBefore(stored.Cells(0));
}

// --- Display updates

void TMemTable::DisableControls() {
    // Calls nest, and each DisableControls needs one EnableControls.
    ++FDisableCount;
}

void TMemTable::EnableControls() {
    // An extra call at zero is ignored. Flags are cleared before emitting, so a slot that changes
    // the table reports afresh. Signals go out as state, then data, then current, each at most
    // once however many changes were held back.
    if (FDisableCount == 0 || --FDisableCount > 0) {
        return;
    }
    const bool state = std::exchange(FPendingState, false);
    const bool data = std::exchange(FPendingData, false);
    const bool current = std::exchange(FPendingCurrent, false);
    if (state) {
        emit StateChanged();
    }
    if (data) {
        emit DataChanged();
    }
    if (current) {
        emit CurrentChanged();
    }
}

void TMemTable::NotifyData() {
    // Each notifier either emits at once or, while controls are disabled, only marks that the
    // signal is owed.
    if (FDisableCount > 0) {
        FPendingData = true;
    } else {
        emit DataChanged();
    }
}

void TMemTable::NotifyCurrent() {
    if (FDisableCount > 0) {
        FPendingCurrent = true;
    } else {
        emit CurrentChanged();
    }
}

void TMemTable::NotifyState() {
    if (FDisableCount > 0) {
        FPendingState = true;
    } else {
        emit StateChanged();
    }
}

void TMemTable::SetLocale(const QLocale& locale) {
    // All locale-derived settings change together so display text, number parsing and collation
    // agree.
    FLocale = locale;
    FCollator.setLocale(locale);
    FLocateCollator.setLocale(locale);
    FSeparators = NumberSeparatorsOf(locale);
    FTimeSeparator = TimeSeparatorOf(locale);
    FDateFormat = ShortDateFormat(locale);
    SortRows(); // the collation may order texts differently
    NotifyData();
}

// --- Loading

TMemTable::TLoad::TLoad(TMemTable& table) : FTable(table) {
    // The suspension starts first, so cancelling, opening and every loading step stay silent until
    // Finish. Any pending edit is dropped, not posted.
    FTable.DisableControls();
    FTable.Cancel();
    if (!FTable.IsOpen()) {
        FTable.Open();
    }
}

// Flags set during the load stay set and go out with the next EnableControls that brings the count
// to zero.
TMemTable::TLoad::~TLoad() {
    if (!FFinished) {
        // Only reached when Finish failed: lift the suspension without telling anyone from a destructor.
        --FTable.FDisableCount;
    }
}

void TMemTable::TLoad::Finish() {
    DropRow(); // a row whose entry was not read whole does not count
    // Sort names are resolved again because ReplaceFields may have changed the columns.
    FTable.ResolveSortOrder();
    FTable.FCurrent = -1; // the rows are new: no current row to follow through the sort
    FTable.SortRows();
    if (!FTable.IsOpen()) {
        FTable.SetState(TTableState::Browse);
    }
    // The cursor lands on the first row with rowChanged true, so views refresh even if it was
    // already at 0.
    FTable.MoveCursor(FTable.IsEmpty() ? -1 : 0, true, FTable.IsEmpty(), true);
    FTable.NotifyData();
    // Setting this before EnableControls keeps the destructor from lowering the count again if a
    // slot throws.
    FFinished = true;
    FTable.EnableControls();
}

void TMemTable::TLoad::ReplaceFields(std::vector<TFieldDef> fields) {
    DropRow();
    // Close comes first because AddField refuses an open table, and each field then gets
    // AddField's size normalisation.
    FTable.Close();
    FTable.FFields.clear();
    for (TFieldDef& def : fields) {
        FTable.AddField(std::move(def));
    }
}

void TMemTable::TLoad::KeepFields() {
    DropRow();
    FTable.Close();
    // The fields stay but lose their display formats, and Close has already dropped the rows.
    for (TFieldDef& def : FTable.FFields) {
        def.DisplayFormat.clear();
    }
    FTable.NotifyData();
}

void TMemTable::TLoad::ClearRows() {
    DropRow();
    // Column rules are rebuilt from the current fields before rows arrive.
    PrepareColumns();
    FTable.FRows->Clear();
    FTable.FDeletedRows.clear();
    FTable.FCurrent = -1;
    FTable.NotifyData();
}

void TMemTable::TLoad::ReserveRows(std::size_t rows) {
    FTable.FRows->Reserve(rows);
}

void TMemTable::TLoad::PrepareColumns() {
    // One rule per field caches its value kind and type for the fast path in SetNumbers.
    FRules.clear();
    FRules.reserve(FTable.FFields.size());
    for (const TFieldDef& def : FTable.FFields) {
        FRules.push_back({ValueKindOf(def.Type), def.Type});
    }
}

void TMemTable::TLoad::BeginRow() {
    // An unfinished row is discarded before a new empty one is appended. FCells then points at its
    // cells, and the setters write through it by column index.
    DropRow();
    if (FRules.size() != FTable.FFields.size()) {
        PrepareColumns(); // rows begun without clearing first
    }
    TRowStore& rows = *FTable.FRows;
    const std::span<TCell> cells = rows.AppendEmptyRow();
    FCells = cells.data();
    FTarget = &rows;
    FRowBegun = true;
}

void TMemTable::TLoad::BeginOlderVersion(int status) {
    // Older versions go into a separate store, reset on the first version of each row. The setters
    // that follow write there instead of the row until AppendRow.
    if (!FOlder) {
        FOlder = std::make_unique<TRowStore>();
    }
    if (FOlderStatus.empty()) {
        FOlder->Reset(FTable.FieldCount());
    }
    const std::span<TCell> cells = FOlder->AppendEmptyRow();
    FOlderStatus.push_back(status);
    FCells = cells.data();
    FTarget = FOlder.get();
}

template <class TValue> [[gnu::noinline]] void TMemTable::TLoad::StoreByRule(int column, TValue value) {
    // This general path wraps the value, converts it under the File rules for the column's field
    // and hands it to the target store.
    FTarget->FillValue(FCells[column], StoredValue(FTable.FFields[static_cast<std::size_t>(column)],
                                                   TFieldValue(std::move(value)), TStoring::File));
}

void TMemTable::TLoad::SetEmpty(int column) {
    // An empty value needs no conversion, so the cell is cleared directly.
    FCells[column] = TCell{};
}

void TMemTable::TLoad::SetInteger(int column, qint64 value) {
    StoreByRule(column, value);
}

void TMemTable::TLoad::SetBoolean(int column, bool value) {
    StoreByRule(column, value);
}

// Numbers and Latin-1 texts, nearly all of a file, are stored by the parts of StoredValue without making a
// TFieldValue.
void TMemTable::TLoad::SetNumbers(int column, std::span<const double> numbers) {
    // Fills consecutive columns from column on, one per number. An Extended column takes the
    // number through StoredNumber, and any other goes through StoreByRule.
    for (const double number : numbers) {
        if (const TColumnRule& rule = FRules[static_cast<std::size_t>(column)]; rule.Kind == TValueKind::Extended)
            [[likely]] {
            FCells[column].FillNumber(StoredNumber(rule.Type, number));
        } else {
            StoreByRule(column, number);
        }
        ++column;
    }
}

void TMemTable::TLoad::SetText(int column, QLatin1StringView text) {
    const TFieldDef& def = FTable.FFields[static_cast<std::size_t>(column)];
    // Text for a non-text column takes the general conversion. For a text column StoredText
    // decides whether it is kept, and a rejected text leaves the cell empty.
    if (ValueKindOf(def.Type) != TValueKind::Text) {
        StoreByRule(column, QString(text));
        return;
    }
    TCell& cell = FCells[column];
    if (StoredText(def, text, TStoring::File)) {
        FTarget->FillText(cell, text);
    } else {
        cell = TCell{};
    }
}

void TMemTable::TLoad::SetText(int column, QString text) {
    // Works like the Latin-1 overload, except that the QString is moved into the store.
    const TFieldDef& def = FTable.FFields[static_cast<std::size_t>(column)];
    if (ValueKindOf(def.Type) != TValueKind::Text) {
        StoreByRule(column, std::move(text));
        return;
    }
    TCell& cell = FCells[column];
    if (StoredText(def, text, TStoring::File)) {
        FTarget->FillText(cell, std::move(text));
    } else {
        cell = TCell{};
    }
}

void TMemTable::TLoad::AppendRow(int status) {
    // Ends the row BeginRow began: sets its status, copies the gathered older versions into its
    // head in the order they were begun, and detaches the setters. It does nothing when no row was
    // begun.
    if (!FRowBegun) {
        return;
    }
    TRowStore& rows = *FTable.FRows;
    const int last = rows.Count() - 1;
    TRowStore::TRowHead& head = rows.Head(last);
    head.Status = status;
    if (!FOlderStatus.empty()) {
        head.Older.reserve(FOlderStatus.size());
        for (std::size_t i = 0; i < FOlderStatus.size(); ++i) {
            TRowData& version = head.Older.emplace_back(FOlder->Data(static_cast<int>(i)));
            version.Status = FOlderStatus[i];
        }
        FOlderStatus.clear();
    }
    FRowBegun = false;
    FCells = nullptr;
    FTarget = nullptr;
    // A deleted row leaves the visible rows and is kept, with its older versions, in FDeletedRows.
    if (status == rsDeleted) {
        FTable.FDeletedRows.push_back(TDeletedRow{rows.Data(last), std::move(head.Older)});
        rows.RemoveLast();
    }
}

void TMemTable::TLoad::DropRow() {
    // Removes the half-built row, which is the last in the store, and forgets any older versions
    // gathered for it.
    if (FRowBegun) {
        FTable.FRows->RemoveLast();
        FRowBegun = false;
    }
    FOlderStatus.clear();
    FCells = nullptr;
    FTarget = nullptr;
}

// --- Saving

int TMemTable::TSave::Status(int row) const {
    return FTable.FRows->Head(row).Status;
}

TFieldView TMemTable::TSave::View(int row, int field) const {
    // Reads the cell by kind without building a TFieldValue; an empty cell gives monostate.
    const TCell& cell = FTable.FRows->Cells(row)[static_cast<std::size_t>(field)];
    if (cell.IsInteger()) {
        return cell.Integer();
    }
    if (cell.IsBoolean()) {
        return cell.Boolean();
    }
    if (cell.IsNumber()) {
        return cell.Number();
    }
    if (cell.IsText()) {
        return cell.Text();
    }
    return std::monostate{};
}

#pragma once

// The table's own storage, private to app/table: how a table holds its rows (TCell, TRowStore) and the one rule of
// what a column keeps of a value. Only the table's sources include it; everyone else goes through TMemTable.

#include "TMemTable.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

// One stored value in 16 bytes. Numbers, flags and texts of up to ShortTextCapacity UTF-16 units sit in the cell
// itself; a longer text is a QString owned by the TRowStore that holds the cell, the cell only pointing at it. A cell
// holds exactly what a TFieldValue holds, the empty text included. Cells are plain bytes: TCell{} is the empty value,
// and the store makes, moves and drops its cells without running any code for them.
class TCell {
public:
    // The program's only text column, TIME, holds at most four characters.
    static constexpr qsizetype ShortTextCapacity = 4;

    bool IsEmpty() const { return FKind == TKind::Empty; }
    bool IsInteger() const { return FKind == TKind::Integer; }
    bool IsBoolean() const { return FKind == TKind::Boolean; }
    bool IsNumber() const { return FKind == TKind::Number; }
    bool IsText() const { return FKind == TKind::ShortText || FKind == TKind::LongText; }
    // The long text the cell points at, owned by its store; nullptr for any other value.
    const QString* LongText() const { return FKind == TKind::LongText ? FLongText : nullptr; }
    // The index of the TFieldValue alternative the cell holds: 0 empty, 1 integer, 2 boolean, 3 number, 4 text.
    std::size_t ValueIndex() const { return IsText() ? 4 : static_cast<std::size_t>(FKind); }

    // Each getter needs the cell to hold that kind.
    qint64 Integer() const { return FInteger; }
    bool Boolean() const { return FBoolean; }
    double Number() const { return FNumber; }
    QStringView Text() const {
        return FKind == TKind::LongText ? QStringView(*FLongText) : QStringView(FShortText, FShortLength);
    }

    TFieldValue Value() const;

    // Fill a cell that holds no long text, whatever else it holds. Texts are filled through TRowStore::FillText, which
    // keeps each text in the cell or, when longer than ShortTextCapacity, as a long text it owns.
    void FillInteger(qint64 value) {
        FKind = TKind::Integer;
        FInteger = value;
    }
    void FillBoolean(bool value) {
        FKind = TKind::Boolean;
        FBoolean = value;
    }
    void FillNumber(double value) {
        FKind = TKind::Number;
        FNumber = value;
    }
    // text must have at most ShortTextCapacity characters; Latin-1 is the first 256 code points of UTF-16.
    template <class TText> void FillShortText(TText text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            FShortText[i] = text[i].unicode();
        }
        FShortLength = static_cast<quint8>(text.size());
        FKind = TKind::ShortText;
    }
    void FillLongText(const QString* text) {
        FKind = TKind::LongText;
        FLongText = text;
    }

private:
    // Ordered as TFieldValue's alternatives, so that ValueIndex is the kind for all but texts.
    enum class TKind : quint8 { Empty, Integer, Boolean, Number, ShortText, LongText };

    TKind FKind;
    quint8 FShortLength;
    union {
        qint64 FInteger;
        bool FBoolean;
        double FNumber;
        char16_t FShortText[ShortTextCapacity];
        const QString* FLongText; // owned by the row store
    };
};
static_assert(sizeof(TCell) == 16 && std::is_trivial_v<TCell>);

// The rows of a table in row order: the cells of all rows in one flat array, Width() cells per row, and beside it
// each row's status and the earlier versions a file carried for it. The store owns the long texts of its cells.
class TRowStore {
public:
    struct TRowHead {
        int Status = rsUnchanged;
        std::vector<TRowData> Older;
    };

    TRowStore() = default;
    TRowStore(const TRowStore&) = delete;
    TRowStore& operator=(const TRowStore&) = delete;
    ~TRowStore() { ReleaseTexts(0, CellIndex(Count())); }

    int Width() const { return FWidth; }
    int Count() const { return static_cast<int>(FHeads.size()); }
    bool IsEmpty() const { return FHeads.empty(); }

    // Drops every row; rows added from now on have width cells. The memory stays for the next rows.
    void Reset(int width);
    void Clear() { Reset(FWidth); }
    void Reserve(std::size_t rows);

    // row must be 0..Count()-1. Cells are changed only through the Fill functions, on cells that hold no long text.
    std::span<const TCell> Cells(int row) const { return {FCells.data() + CellIndex(row), CellIndex(1)}; }
    std::span<TCell> Cells(int row) { return {FCells.data() + CellIndex(row), CellIndex(1)}; }
    const TRowHead& Head(int row) const { return FHeads[static_cast<std::size_t>(row)]; }
    TRowHead& Head(int row) { return FHeads[static_cast<std::size_t>(row)]; }
    // The row's status and values as TFieldValues.
    TRowData Data(int row) const;

    // Appends a row with the unchanged status and returns its cells, which the caller must fill, every one of them:
    // they may still hold values of rows gone before, though never a long text.
    std::span<TCell> AppendRowToFill() {
        if (FCells.size() < CellIndex(Count() + 1)) {
            GrowCells();
        }
        FHeads.emplace_back();
        return Cells(Count() - 1);
    }
    // Appends a row with the unchanged status and every cell empty, for a caller that fills only some of them (the
    // file loader, value by value). Spare cells never hold a long text, so clearing them frees nothing; all bits
    // zero is TCell{}. A row of a store without columns has no cells.
    std::span<TCell> AppendEmptyRow() {
        const std::span<TCell> cells = AppendRowToFill();
        if (!cells.empty()) {
            std::memset(static_cast<void*>(cells.data()), 0, cells.size_bytes());
        }
        return cells;
    }
    // Appends a row that holds values, one per column.
    void AppendRow(const std::vector<TFieldValue>& values);
    void RemoveLast();
    // Removes the row at position and hands back its head.
    TRowHead Remove(int position);
    // Moves the row at from to position to; the rows between shift by one.
    void Move(int from, int to);
    // Puts the rows in a new order: row i becomes the row that was at order[i].
    void Reorder(const std::vector<std::size_t>& order);

    // Fill a cell of this store that holds no long text with a text; one too long for the cell itself becomes a
    // QString the store owns.
    void FillText(TCell& cell, QStringView text);
    void FillText(TCell& cell, QLatin1StringView text) {
        if (text.size() > TCell::ShortTextCapacity) {
            FillLongText(cell, QString(text));
        } else {
            cell.FillShortText(text);
        }
    }
    void FillText(TCell& cell, QString&& text);
    void FillValue(TCell& cell, const TFieldValue& value);

private:
    std::size_t CellIndex(int row) const { return static_cast<std::size_t>(row) * static_cast<std::size_t>(FWidth); }
    // Makes room for at least one more row.
    void GrowCells();
    void FillLongText(TCell& cell, QString&& text);
    // Deletes the long texts of cells first..last-1, which become empty.
    void ReleaseTexts(std::size_t first, std::size_t last);

    int FWidth = 0;
    // The cells of the rows, then spare cells for rows to come. Spare cells may hold values of rows gone before, but
    // never a long text: the store owns only the long texts of its rows.
    std::vector<TCell> FCells;
    std::vector<TRowHead> FHeads;
    // The long texts of the rows' cells; stores without any (every program table) skip looking for them.
    std::vector<std::unique_ptr<QString>> FLongTexts;
};

// --- What a column keeps of a value: the one rule for every value that enters a table (SetValue, the file reader)
// and for keys that rows are compared with. StoredNumber and StoredText are the parts StoredValue is made of; the
// file reader uses them directly for numbers and Latin-1 texts, which are most of a file.

// Who hands a column a value. An edit (SetValue) and a file store it; a key (Locate, CountBefore) is only compared.
enum class TStoring { Edit, File, Key };

// The value column def keeps of value. The empty value stays empty. An integer column takes an integer, or a whole
// number within 2^32 either way; a Boolean column a flag; a number column a number or an integer, kept as
// StoredNumber keeps it; a text column a text, kept as StoredText keeps it (an empty text is the empty value, but a
// key keeps it as a text). Throws TFailure "Invalid value for field '%s'" for a value of another kind, and for an
// edit "%d is not a valid value for field '%s'. The allowed range is %d to %d" for an integer outside the column
// type's range (SmallInt 16 bits, Word 16 bits unsigned, the others 32 bits). A file's integer is kept as the file
// gives it: files have always been read that way, and a reader fails only with the file format's own messages.
TFieldValue StoredValue(const TFieldDef& def, const TFieldValue& value, TStoring storing);

// A number as a column of type keeps it: a Date keeps its whole day, every other column the number as given.
inline double StoredNumber(TFieldType type, double number) {
    if (type == TFieldType::Date && std::isfinite(number)) {
        return std::trunc(number) + 0.0; // + 0.0 turns -0.0 into day 0
    }
    return number;
}

// What a text column def keeps of text (a QString or a Latin-1 view): false when it keeps the empty value, which an
// empty text is unless it is a key. Otherwise text becomes what is kept: a String or FixedChar keeps at most its
// size, without splitting a surrogate pair; other text columns keep it whole.
template <class TText> bool StoredText(const TFieldDef& def, TText& text, TStoring storing) {
    if (text.isEmpty() && storing != TStoring::Key) {
        return false;
    }
    const bool cuts = def.Type == TFieldType::String || def.Type == TFieldType::FixedChar;
    if (cuts && def.Size > 0 && text.size() > def.Size) {
        qsizetype length = def.Size;
        if (QChar(text.at(length - 1)).isHighSurrogate()) {
            --length;
        }
        text.truncate(length);
    }
    return true;
}

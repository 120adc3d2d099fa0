/*
 * Keeps a table's rows as one flat vector of cells beside a vector of row heads that hold each
 * row's status; a row's cells start at CellIndex(row). Short texts live inside their cell, while
 * longer texts are QStrings owned by the store in FLongTexts that cells only point to. Every step
 * that drops, moves or overwrites rows must therefore release those texts or carry the pointers
 * along. Cells past the last row are spare room that later rows reuse. The second half decides
 * what a column keeps of a given value, turning it into the column's kind or throwing TFailure.
 */
#include "TRowStore.h"

#include <algorithm>
#include <limits>
#include <optional>

// --- Cells

TFieldValue TCell::Value() const {
    // Rebuilds a value from the cell's kind; a short text is copied out of the cell's own
    // characters, and a long text is copied from the QString the store owns.
    switch (FKind) {
    case TKind::Integer:
        return FInteger;
    case TKind::Boolean:
        return FBoolean;
    case TKind::Number:
        return FNumber;
    case TKind::ShortText:
        return QString(reinterpret_cast<const QChar*>(FShortText), FShortLength);
    case TKind::LongText:
        return *FLongText;
    case TKind::Empty:
        break;
    }
    return std::monostate{};
}

// --- Row store

void TRowStore::Reset(int width) {
    // The texts must be released while Count() still covers every row, so this comes before the
    // heads are cleared; the cells themselves stay as spare room.
    ReleaseTexts(0, CellIndex(Count()));
    FHeads.clear();
    FWidth = std::max(width, 0);
}

void TRowStore::Reserve(std::size_t rows) {
    FHeads.reserve(rows);
    // Only grows, so a store that already holds more cells keeps them; e.g. 100 rows of width 5
    // need 500 cells.
    if (FCells.size() < rows * CellIndex(1)) {
        FCells.resize(rows * CellIndex(1));
    }
}

TRowData TRowStore::Data(int row) const {
    TRowData data;
    data.Status = Head(row).Status;
    const std::span<const TCell> cells = Cells(row);
    data.Values.reserve(cells.size());
    for (const TCell& cell : cells) {
        data.Values.push_back(cell.Value());
    }
    return data;
}

void TRowStore::GrowCells() {
    // Doubles the cells, or grows just enough for one more row when that is more; e.g. width 4
    // with 3 rows and 12 cells grows to max(16, 24) = 24 cells.
    FCells.resize(std::max(CellIndex(Count() + 1), 2 * FCells.size()));
}

void TRowStore::AppendRow(const std::vector<TFieldValue>& values) {
    const std::span<TCell> cells = AppendRowToFill();
    // Columns beyond values get the empty value; values beyond the width are ignored.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        FillValue(cells[i], i < values.size() ? values[i] : TFieldValue{});
    }
}

void TRowStore::RemoveLast() {
    // The last row's long texts go before its head, while Count() still includes that row.
    ReleaseTexts(CellIndex(Count() - 1), CellIndex(Count()));
    FHeads.pop_back();
}

TRowStore::TRowHead TRowStore::Remove(int position) {
    const std::size_t first = CellIndex(position);
    const std::size_t end = CellIndex(Count());
    ReleaseTexts(first, first + CellIndex(1));
    // The rows after it move up; the last row's old place becomes spare, and must not keep the long texts that
    // have moved up.
    const auto at = [&](std::size_t index) {
        return FCells.begin() + static_cast<std::ptrdiff_t>(index);
    };
    // Copying carries the long-text pointers with their cells; the owners stay in FLongTexts.
    std::copy(at(first + CellIndex(1)), at(end), at(first));
    std::fill(at(end - CellIndex(1)), at(end), TCell{});
    // The head is moved out before the erase so the caller gets the removed row's status.
    TRowHead head = std::move(FHeads[static_cast<std::size_t>(position)]);
    FHeads.erase(FHeads.begin() + position);
    return head;
}

void TRowStore::Move(int from, int to) {
    const auto rotate = [](auto& items, std::size_t from, std::size_t to, std::size_t width) {
        const auto at = [&](std::size_t index) {
            return items.begin() + static_cast<std::ptrdiff_t>(index);
        };
        // E.g. width 2, Move(1, 3): the cells of rows 1 to 3 rotate, so row 1 ends at 3 and rows 2
        // and 3 move up to 1 and 2; from equal to to changes nothing.
        if (from < to) {
            std::rotate(at(from), at(from + width), at(to + width));
        } else if (to < from) {
            std::rotate(at(to), at(from), at(from + width));
        }
    };
    rotate(FCells, CellIndex(from), CellIndex(to), CellIndex(1));
    rotate(FHeads, static_cast<std::size_t>(from), static_cast<std::size_t>(to), 1);
}

void TRowStore::Reorder(const std::vector<std::size_t>& order) {
    std::vector<TCell> cells;
    cells.reserve(FCells.size());
    std::vector<TRowHead> heads;
    heads.reserve(FHeads.size());
    // order[i] is the old position of the row that goes to position i; heads are moved out of
    // FHeads, so each old position appears once.
    for (const std::size_t row : order) {
        const std::span<const TCell> moved = Cells(static_cast<int>(row));
        cells.insert(cells.end(), moved.begin(), moved.end()); // the long texts go with their cells
        heads.push_back(std::move(FHeads[row]));
    }
    // Pads the new cells to the old count so the spare room is kept.
    cells.resize(FCells.size());
    FCells = std::move(cells);
    FHeads = std::move(heads);
}

void TRowStore::FillText(TCell& cell, QStringView text) {
    // Up to ShortTextCapacity characters fit inside the cell; longer texts become a QString the
    // store owns.
    if (text.size() > TCell::ShortTextCapacity) {
        FillLongText(cell, text.toString());
        return;
    }
    cell.FillShortText(text);
}

void TRowStore::FillText(TCell& cell, QString&& text) {
    // A long text is moved into the store rather than copied again.
    if (text.size() > TCell::ShortTextCapacity) {
        FillLongText(cell, std::move(text));
    } else {
        FillText(cell, QStringView(text));
    }
}

void TRowStore::FillLongText(TCell& cell, QString&& text) {
    // The store keeps ownership; the cell's raw pointer stays valid only while the QString stays
    // in FLongTexts.
    FLongTexts.push_back(std::make_unique<QString>(std::move(text)));
    cell.FillLongText(FLongTexts.back().get());
}

void TRowStore::FillValue(TCell& cell, const TFieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        cell = TCell{};
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        cell.FillInteger(*integer);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        cell.FillBoolean(*flag);
    } else if (const auto* number = std::get_if<double>(&value)) {
        cell.FillNumber(*number);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        FillText(cell, QString(*text)); // shares the characters
    }
}

void TRowStore::ReleaseTexts(std::size_t first, std::size_t last) {
    // With no owned texts no cell can point at one, so nothing needs clearing.
    if (FLongTexts.empty()) {
        return;
    }
    if (first == 0 && last >= CellIndex(Count())) {
        // All rows go: every long text the store holds is theirs.
        for (std::size_t i = first; i < last; ++i) {
            if (FCells[i].LongText() != nullptr) {
                FCells[i] = TCell{};
            }
        }
        FLongTexts.clear();
        return;
    }
    // Each long text in range is found by its pointer and removed by swapping with the last owner,
    // since the owners' order does not matter; the loop ends once no owners remain, and cells
    // without a long text are left as they are.
    for (std::size_t i = first; i < last && !FLongTexts.empty(); ++i) {
        TCell& cell = FCells[i];
        const QString* const text = cell.LongText();
        if (text == nullptr) {
            continue;
        }
        const auto owner = std::find_if(FLongTexts.begin(), FLongTexts.end(),
                                        [text](const std::unique_ptr<QString>& owned) { return owned.get() == text; });
        if (owner != FLongTexts.end()) {
            std::swap(*owner, FLongTexts.back());
            FLongTexts.pop_back();
        }
        cell = TCell{};
    }
}

// --- What a column keeps

namespace {

// An edit's integer within the range of the column's type; throws TFailure otherwise.
void CheckIntegerRange(const TFieldDef& def, qint64 integer) {
    // The default range is 32-bit signed; e.g. 70000 for a Word column throws with the range 0 to
    // 65535.
    qint64 low = std::numeric_limits<qint32>::min();
    qint64 high = std::numeric_limits<qint32>::max();
    if (def.Type == TFieldType::SmallInt) {
        low = std::numeric_limits<qint16>::min();
        high = std::numeric_limits<qint16>::max();
    } else if (def.Type == TFieldType::Word) {
        low = 0;
        high = std::numeric_limits<quint16>::max();
    }
    if (integer < low || integer > high) {
        throw TFailure(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                           .arg(QString::number(integer), def.Name, QString::number(low), QString::number(high)));
    }
}

// An integer column's value for value, or nothing when value is not an integer nor a whole number within 2^32.
std::optional<qint64> IntegerOf(const TFieldValue& value) {
    if (const auto* integer = std::get_if<qint64>(&value)) {
        return *integer;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        // A double counts when it is whole and within ±4294967296: 3.0 gives 3, while 3.5 or 1e10
        // gives nothing and StoredValue throws.
        if (std::trunc(*number) == *number && std::fabs(*number) <= 4294967296.0) {
            return static_cast<qint64>(*number);
        }
    }
    return std::nullopt;
}

} // namespace

TFieldValue StoredValue(const TFieldDef& def, const TFieldValue& value, TStoring storing) {
    // The empty value is kept for every column type.
    if (std::holds_alternative<std::monostate>(value)) {
        return value;
    }
    switch (ValueKindOf(def.Type)) {
    case TValueKind::Integer:
        if (const std::optional<qint64> integer = IntegerOf(value)) {
            // The range is checked only for TStoring::Edit; other storing keeps the integer
            // unchecked.
            if (storing == TStoring::Edit) {
                CheckIntegerRange(def, *integer);
            }
            return *integer;
        }
        break;
    case TValueKind::Boolean:
        if (std::holds_alternative<bool>(value)) {
            return value;
        }
        break;
    case TValueKind::Extended:
        if (const auto* number = std::get_if<double>(&value)) {
            return StoredNumber(def.Type, *number);
        }
        // An integer in a number column becomes a double, e.g. qint64 5 in a Float column goes
        // through StoredNumber as 5.0.
        if (const auto* integer = std::get_if<qint64>(&value)) {
            return StoredNumber(def.Type, static_cast<double>(*integer));
        }
        break;
    case TValueKind::Text:
        if (const auto* given = std::get_if<QString>(&value)) {
            // A stored empty text is no value, so Required catches it; a key keeps "" as a text.
            QString text = *given;
            if (!StoredText(def, text, storing)) {
                return std::monostate{};
            }
            return text;
        }
        break;
    }
    // Reached for any value of the wrong kind, e.g. a bool for an Integer column or a text for a
    // Date column.
    throw TFailure(QStringLiteral("Invalid value for field '%1'").arg(def.Name));
}

// Writing a table file: the table's rows as TMemTable::TSave shows them, tagged and little-endian.

#include "TBinaryStreamFormat.h"

#include "TMemTableAccess.h"
#include "uBinaryStreamLayout.h"
#include "uByteCoding.h"
#include "uSaveFile.h"

#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <vector>

using namespace BinaryStreamFormat;

namespace {

void PutInteger(TByteWriter& out, qint64 value) {
    if (value >= -128 && value <= 127) {
        out.PutByte(tagInt8);
        out.PutByte(static_cast<std::uint8_t>(static_cast<std::int8_t>(value)));
    } else if (value >= -32768 && value <= 32767) {
        out.PutByte(tagInt16);
        out.PutInt16(static_cast<std::int16_t>(value));
    } else {
        // Tables hold no integer beyond 32 bits: an edit is kept in range, and a file holds none.
        out.PutByte(tagInt32);
        out.PutInt32(static_cast<std::int32_t>(
            std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
    }
}

void PutBoolean(TByteWriter& out, bool value) {
    out.PutByte(value ? tagTrue : tagFalse);
}

void PutText(TByteWriter& out, QStringView text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        const QByteArray utf8 = text.toUtf8();
        out.PutByte(tagUtf8String);
        out.PutInt32(static_cast<std::int32_t>(utf8.size()));
        out.PutBytes(utf8);
        return;
    }
    if (text.size() <= 255) {
        out.PutByte(tagString);
        out.PutByte(static_cast<std::uint8_t>(text.size()));
    } else {
        out.PutByte(tagLongString);
        out.PutInt32(static_cast<std::int32_t>(text.size()));
    }
    // 7-bit ASCII: each character is its own byte.
    char* bytes = out.Room(text.size());
    std::transform(text.begin(), text.end(), bytes, [](QChar c) { return static_cast<char>(c.unicode()); });
}

void PutExtended(TByteWriter& out, double value) {
    char* bytes = out.Room(11);
    bytes[0] = static_cast<char>(tagExtended);
    WriteExtended(value, bytes + 1);
}

// The empty flag, then the value in the column type's encoding. A value of another kind than the column's is
// written as empty; a number column writes an integer as its number.
void PutValue(TByteWriter& out, TValueKind kind, const TFieldView& value) {
    const auto* integer = std::get_if<qint64>(&value);
    const auto* flag = std::get_if<bool>(&value);
    const auto* number = std::get_if<double>(&value);
    const auto* text = std::get_if<QStringView>(&value);
    const bool present = (kind == TValueKind::Integer && integer != nullptr) ||
                         (kind == TValueKind::Boolean && flag != nullptr) ||
                         (kind == TValueKind::Extended && (number != nullptr || integer != nullptr)) ||
                         (kind == TValueKind::Text && text != nullptr);
    PutBoolean(out, !present);
    if (!present) {
        return;
    }
    switch (kind) {
    case TValueKind::Integer:
        PutInteger(out, *integer);
        break;
    case TValueKind::Boolean:
        PutBoolean(out, *flag);
        break;
    case TValueKind::Extended:
        PutExtended(out, number != nullptr ? *number : static_cast<double>(*integer));
        break;
    case TValueKind::Text:
        PutText(out, *text);
        break;
    }
}

// The writer reserves room from these, so that a program file is written without growing its buffer: a column entry
// takes about FieldEntryBytesEstimate bytes, a value at most ValueBytesEstimate unless it is a long text.
constexpr qsizetype FieldEntryBytesEstimate = 64;
constexpr qsizetype ValueBytesEstimate = 12; // empty flag, tagExtended and ten bytes

} // namespace

QByteArray TBinaryStreamFormat::EncodeTable(const TMemTable& table) const {
    const int fields = table.FieldCount();
    const TMemTable::TSave rows(table);
    TByteWriter out;
    out.Reserve(fields * FieldEntryBytesEstimate + qsizetype{rows.RowCount()} * (4 + fields * ValueBytesEstimate) + 16);
    out.PutBytes(QByteArrayView(Signature, 4));
    PutInteger(out, WrittenVersion);

    out.PutByte(tagListBegin);
    for (int i = 0; i < fields; ++i) {
        const TFieldDef& def = table.Field(i);
        PutText(out, def.Name);
        PutText(out, FieldTypeName(def.Type));
        PutInteger(out, def.Size);
        PutText(out, def.DisplayLabel.isEmpty() ? def.Name : def.DisplayLabel);
        PutText(out, def.EditMask);
        PutInteger(out, def.EffectiveDisplayWidth());
        PutBoolean(out, def.Required);
        PutBoolean(out, def.ReadOnly);
        PutText(out, FieldKindName(def.Kind));
        PutText(out, def.DefaultExpression);
    }
    out.PutByte(tagListEnd);

    out.PutByte(tagListBegin);
    for (const TIndexDef& index : table.IndexDefs()) {
        PutText(out, index.Name);
        PutText(out, index.Fields);
        PutText(out, index.DisplayName);
        PutBoolean(out, index.Descending);
        PutBoolean(out, index.CaseInsensitive);
        PutBoolean(out, index.NonMaintained);
        PutBoolean(out, index.Unique);
    }
    out.PutByte(tagListEnd);

    std::vector<TValueKind> kinds;
    kinds.reserve(static_cast<std::size_t>(fields));
    for (int i = 0; i < fields; ++i) {
        kinds.push_back(ValueKindOf(table.Field(i).Type));
    }
    out.PutByte(tagListBegin);
    for (int r = 0; r < rows.RowCount(); ++r) {
        out.PutByte(tagListBegin);
        PutInteger(out, rows.Status(r));
        for (int i = 0; i < fields; ++i) {
            PutValue(out, kinds[static_cast<std::size_t>(i)], rows.View(r, i));
        }
        out.PutByte(tagListEnd);
    }
    out.PutByte(tagListEnd);
    return out.TakeBytes();
}

namespace {

// Writes bytes into device in chunks of bufferSize; throws "Stream write error" when the device takes fewer.
void WriteChunks(QIODevice& device, const QByteArray& bytes, qsizetype bufferSize) {
    for (qsizetype offset = 0; offset < bytes.size(); offset += bufferSize) {
        const qsizetype chunk = std::min<qsizetype>(bufferSize, bytes.size() - offset);
        if (device.write(bytes.constData() + offset, chunk) != chunk) {
            FailWrite();
        }
    }
}

} // namespace

void TBinaryStreamFormat::WriteTable(const TMemTable& table, QIODevice& device) const {
    WriteChunks(device, EncodeTable(table), FBufferSize);
}

QByteArray TBinaryStreamFormat::WriteTableFile(const TMemTable& table, const QString& path) const {
    QByteArray bytes = EncodeTable(table);
    QSaveFile file(path);
    OpenReplacement(file);
    WriteChunks(file, bytes, FBufferSize); // on failure the unfinished temporary file is discarded with `file`
    CommitReplacement(file);
    return bytes;
}

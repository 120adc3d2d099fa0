// Reading a table file into a table through TMemTable::TLoad, value by value.

#include "TBinaryStreamFormat.h"

#include "TMemTableAccess.h"
#include "uBinaryStreamLayout.h"
#include "uByteCoding.h"
#include "uSaveFile.h"

#include <QFile>

#include <algorithm>
#include <span>
#include <vector>

using namespace BinaryStreamFormat;

namespace {

// A text as the file holds it, not yet converted: Latin-1 (tagString and tagLongString), UTF-8 or UTF-16LE bytes.
struct TFileText {
    enum class TEncoding { Latin1, Utf8, Utf16LE };

    TEncoding Encoding = TEncoding::Latin1;
    QByteArrayView Bytes;

    bool IsEmpty() const { return Bytes.isEmpty(); }

    QString ToString() const {
        switch (Encoding) {
        case TEncoding::Latin1:
            return QString::fromLatin1(Bytes);
        case TEncoding::Utf8:
            return QString::fromUtf8(Bytes);
        case TEncoding::Utf16LE:
            break;
        }
        QString text(Bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto low = static_cast<std::uint8_t>(Bytes[2 * i]);
            const auto high = static_cast<std::uint8_t>(Bytes[2 * i + 1]);
            text[i] = QChar(static_cast<char16_t>(low | (high << 8)));
        }
        return text;
    }

    // The text for comparing and looking up, made without a QString unless it is UTF-16, which only old files
    // hold; storage keeps such a text for as long as the view is used.
    QAnyStringView View(QString& storage) const {
        switch (Encoding) {
        case TEncoding::Latin1:
            return QLatin1StringView(Bytes);
        case TEncoding::Utf8:
            return QUtf8StringView(Bytes);
        case TEncoding::Utf16LE:
            break;
        }
        storage = ToString();
        return storage;
    }

    bool Equals(const QString& text) const {
        if (Encoding != TEncoding::Latin1) {
            QString storage;
            return QAnyStringView::equal(View(storage), text);
        }
        if (Bytes.size() != text.size()) {
            return false;
        }
        // Column properties are short: comparing here beats a call into Qt's general comparison.
        const QChar* chars = text.constData();
        for (qsizetype i = 0; i < Bytes.size(); ++i) {
            if (static_cast<unsigned char>(Bytes[i]) != chars[i].unicode()) {
                return false;
            }
        }
        return true;
    }
};

// Reads the tagged values of one file. Every getter throws the file's failure message instead of returning
// a value it could not read.
class TTagReader {
public:
    explicit TTagReader(QByteArrayView bytes) : FIn(bytes) {}

    std::uint8_t GetByte() {
        std::uint8_t byte = 0;
        if (!FIn.GetByte(byte)) {
            FailRead();
        }
        return byte;
    }

    std::uint8_t PeekByte() const {
        std::uint8_t byte = 0;
        if (!FIn.PeekByte(byte)) {
            FailRead();
        }
        return byte;
    }

    QByteArrayView GetBytes(qint64 count) {
        QByteArrayView bytes;
        if (!FIn.GetBytes(count, bytes)) {
            FailRead();
        }
        return bytes;
    }

    qint32 GetLength() {
        std::int32_t length = 0;
        if (!FIn.GetInt32(length)) {
            FailRead();
        }
        return length;
    }

    qint64 Position() const { return FIn.Position(); }
    qint64 Remaining() const { return FIn.Remaining(); }

    bool ReadSignature() {
        const QByteArrayView signature = GetBytes(4);
        return signature == QByteArrayView(Signature, 4);
    }

    qint32 ReadInteger() {
        switch (GetByte()) {
        case tagInt8:
            return static_cast<std::int8_t>(GetByte());
        case tagInt16: {
            std::int16_t value = 0;
            if (!FIn.GetInt16(value)) {
                FailRead();
            }
            return value;
        }
        case tagInt32:
            return GetLength();
        default:
            FailValue();
        }
    }

    double ReadFloat() {
        // Nearly every number of a file is an extended one: its tag and ten bytes are looked at in one step.
        if (const char* bytes = FIn.Peek(11); bytes != nullptr && static_cast<std::uint8_t>(*bytes) == tagExtended) {
            FIn.Skip(11);
            return DoubleFromExtended(bytes + 1);
        }
        switch (PeekByte()) {
        case tagExtended:
            FailRead(); // fewer than ten bytes follow
        case tagInt64: {
            GetByte();
            std::int64_t value = 0;
            if (!FIn.GetInt64(value)) {
                FailRead();
            }
            return static_cast<double>(value);
        }
        default:
            return ReadInteger();
        }
    }

    // Any byte but tagTrue is false, as the format has always read booleans.
    bool ReadBoolean() { return GetByte() == tagTrue; }

    // Reads up to count numbers into numbers for as long as they come in the form the program writes in files with
    // empty flags: the flag tagFalse, then tagExtended and ten bytes. Returns how many it read; what follows them, in
    // any other form, is left for the other getters.
    std::size_t ReadPresentNumbers(std::size_t count, double* numbers) {
        constexpr qint64 presentBytes = 12;
        constexpr std::uint16_t presentTags = tagFalse | (tagExtended << 8); // as LoadUInt16 reads them
        const char* next = FIn.Peek(0);
        count = std::min(count, static_cast<std::size_t>(FIn.Remaining() / presentBytes));
        std::size_t read = 0;
        while (read < count && TByteReader::LoadUInt16(next) == presentTags) {
            numbers[read++] = DoubleFromExtended(next + 2);
            next += presentBytes;
        }
        FIn.Skip(static_cast<qint64>(read) * presentBytes);
        return read;
    }

    // Reads a text into text. Every length is checked against the bytes left before anything is made from it. The
    // text is filled in place rather than returned: a TFileText put together in one place and copied whole to
    // another keeps the processor waiting, and column lists are mostly texts.
    void ReadFileText(TFileText& text) {
        switch (GetByte()) {
        case tagString:
            text = {TFileText::TEncoding::Latin1, GetBytes(GetByte())};
            break;
        case tagLongString:
            text = {TFileText::TEncoding::Latin1, GetBytes(GetLength())};
            break;
        case tagUtf8String:
            text = {TFileText::TEncoding::Utf8, GetBytes(GetLength())};
            break;
        case tagWideString:
            text = {TFileText::TEncoding::Utf16LE, GetBytes(2 * static_cast<qint64>(GetLength()))};
            break;
        default:
            FailValue();
        }
    }

    TFileText ReadFileText() {
        TFileText text;
        ReadFileText(text);
        return text;
    }

    QString ReadText() { return ReadFileText().ToString(); }

    void ReadListBegin() {
        if (GetByte() != tagListBegin) {
            FailValue();
        }
    }

    // Consumes the list's end tag when it comes next.
    bool AtListEnd() {
        if (PeekByte() != tagListEnd) {
            return false;
        }
        FIn.Skip(1);
        return true;
    }

private:
    TByteReader FIn;
};

// A column entry as the file holds it. Its texts become QStrings only when the entry replaces a column.
struct TFieldEntry {
    TFileText Name;
    TFieldType Type{};
    int Size = 0;
    TFileText DisplayLabel;
    TFileText EditMask;
    int DisplayWidth = 0;
    bool Required = false;
    bool ReadOnly = false;
    TFieldKind Kind = TFieldKind::Data;
    TFileText DefaultExpression;

    // The column a table defines from the entry.
    TFieldDef FieldDef() const {
        TFieldDef def;
        def.Name = Name.ToString();
        def.Type = Type;
        def.Size = Size;
        def.Required = Required;
        // Files give every column its display label, mostly the name itself: such a label shares the name's text.
        def.DisplayLabel = DisplayLabel.Encoding == Name.Encoding && DisplayLabel.Bytes == Name.Bytes
                               ? def.Name
                               : DisplayLabel.ToString();
        def.EditMask = EditMask.ToString();
        def.DisplayWidth = DisplayWidth;
        def.ReadOnly = ReadOnly;
        def.Kind = Kind;
        def.DefaultExpression = DefaultExpression.ToString();
        return def;
    }
};

// Reads a column entry into entry, all of which it sets.
void ReadFieldEntry(TTagReader& in, int version, TFieldEntry& entry) {
    in.ReadFileText(entry.Name);
    TFileText name;
    in.ReadFileText(name);
    QString storage;
    if (!FieldTypeFromName(name.View(storage), entry.Type)) {
        throw TFailure(QStringLiteral("Unknown field type (%1)").arg(name.ToString()));
    }
    entry.Size = in.ReadInteger();
    in.ReadFileText(entry.DisplayLabel);
    in.ReadFileText(entry.EditMask);
    entry.DisplayWidth = in.ReadInteger();
    entry.Required = in.ReadBoolean();
    entry.ReadOnly = in.ReadBoolean();
    entry.Kind = TFieldKind::Data; // also for a kind name that is none of the kinds
    if (version >= VersionFieldKind) {
        in.ReadFileText(name);
        FieldKindFromName(name.View(storage), entry.Kind);
    }
    entry.DefaultExpression = TFileText{};
    if (version >= VersionDefaultExpression) {
        in.ReadFileText(entry.DefaultExpression);
    }
}

TIndexDef ReadIndexDef(TTagReader& in) {
    TIndexDef def;
    def.Name = in.ReadText();
    def.Fields = in.ReadText();
    def.DisplayName = in.ReadText();
    def.Descending = in.ReadBoolean();
    def.CaseInsensitive = in.ReadBoolean();
    def.NonMaintained = in.ReadBoolean();
    def.Unique = in.ReadBoolean();
    return def;
}

// Reads one file into a table through the table's load, value by value.
class TTableLoader {
public:
    TTableLoader(TMemTable& table, TMemTable::TLoad& load, QByteArrayView bytes, int& version)
        : FTable(table), FLoad(load), FIn(bytes), FVersion(version) {}

    void Run() {
        if (!FIn.ReadSignature()) {
            throw TFailure(QStringLiteral("Invalid stream format"));
        }
        FVersion = FIn.PeekByte() == tagListBegin ? VersionWithoutNumber : FIn.ReadInteger();
        ReadColumns();
        if (FVersion >= VersionIndexList) {
            ReadIndexes();
        }
        ReadRows();
    }

private:
    // How the values of a column are read, fixed once the columns are known.
    struct TColumnReading {
        TValueKind Kind;
        bool ZeroIsEmpty; // a date or time of exactly 0.0 is no value
        // The number columns from this one on whose values are read in one go: consecutive columns of numbers
        // that keep 0.0; 0 for any other column.
        std::size_t NumberRun = 0;
    };

    // From the first entry on the table's columns are replaced, also by the entries read before a failure. Reading
    // a table's own file again, the entries define the very columns the table has: the table then keeps its
    // definitions, and nothing is made from the entries. Otherwise the entries are read a second time, to make the
    // new columns.
    void ReadColumns() {
        FIn.ReadListBegin();
        if (FIn.AtListEnd()) {
            return; // the table keeps its own columns
        }
        const TTagReader list = FIn;
        int read = 0;     // entries read in full
        bool same = true; // every entry read defines the table's column at its place
        try {
            TFieldEntry entry;
            do {
                ReadFieldEntry(FIn, FVersion, entry);
                same = same && read < FTable.FieldCount() && Defines(entry, read);
                ++read;
            } while (!FIn.AtListEnd());
        } catch (...) {
            ReplaceColumns(list, read);
            throw;
        }
        if (same && read == FTable.FieldCount()) {
            FLoad.KeepFields();
        } else {
            ReplaceColumns(list, read);
        }
    }

    // Replaces the table's columns by the first count entries of the column list at list, entries read before.
    void ReplaceColumns(TTagReader list, int count) {
        std::vector<TFieldDef> fields;
        fields.reserve(static_cast<std::size_t>(count));
        TFieldEntry entry;
        for (int i = 0; i < count; ++i) {
            ReadFieldEntry(list, FVersion, entry);
            fields.push_back(entry.FieldDef());
        }
        FLoad.ReplaceFields(std::move(fields));
    }

    // True when the table's column is what entry defines; the display format, which files do not hold, is not
    // compared.
    bool Defines(const TFieldEntry& entry, int column) const {
        const TFieldDef& def = FTable.Field(column);
        return entry.Type == def.Type && StoredSize(entry.Type, entry.Size) == def.Size &&
               entry.DisplayWidth == def.DisplayWidth && entry.Required == def.Required &&
               entry.ReadOnly == def.ReadOnly && entry.Kind == def.Kind && entry.Name.Equals(def.Name) &&
               entry.DisplayLabel.Equals(def.DisplayLabel) && entry.EditMask.Equals(def.EditMask) &&
               entry.DefaultExpression.Equals(def.DefaultExpression);
    }

    void ReadIndexes() {
        FIn.ReadListBegin();
        if (FIn.AtListEnd()) {
            return;
        }
        std::vector<TIndexDef> indexes;
        try {
            do {
                indexes.push_back(ReadIndexDef(FIn));
            } while (!FIn.AtListEnd());
        } catch (...) {
            FTable.SetIndexDefs(std::move(indexes));
            throw;
        }
        FTable.SetIndexDefs(std::move(indexes));
    }

    void ReadRows() {
        FIn.ReadListBegin();
        FLoad.ClearRows();
        PrepareColumns();
        // The rows are read through a reader of their own, which the compiler keeps in registers across the calls
        // into the load: the load cannot reach it.
        TTagReader in = FIn;
        if (in.AtListEnd()) {
            return;
        }
        // The rows to come are about as long as the first, which took at least a byte: what is reserved after it
        // stays within a few values for each byte of the file.
        const qint64 start = in.Position();
        ReadRowEntry(in);
        const qint64 rowBytes = std::max<qint64>(in.Position() - start, 1);
        FLoad.ReserveRows(static_cast<std::size_t>(FTable.RecordCount()) +
                          static_cast<std::size_t>(in.Remaining() / rowBytes));
        while (!in.AtListEnd()) {
            ReadRowEntry(in);
        }
    }

    // Reads a row entry and appends its row; a row counts only once its entry is read in full.
    void ReadRowEntry(TTagReader& in) {
        FLoad.BeginRow();
        int status = rsUnchanged;
        if (FVersion < VersionRowStatus) {
            // Without columns such an entry would be empty and the list could never end.
            if (FColumns.empty()) {
                FailValue();
            }
            ReadValues(in);
        } else {
            in.ReadListBegin();
            status = in.ReadInteger();
            ReadValues(in);
            while (!in.AtListEnd()) {
                // An earlier version of the row follows its values.
                FLoad.BeginOlderVersion(in.ReadInteger());
                ReadValues(in);
            }
        }
        FLoad.AppendRow(status);
    }

    // Reads one set of values, one for each column, into the row or version begun. Numbers of consecutive columns
    // that come in the form the program writes are read, and handed to the load, in one go.
    void ReadValues(TTagReader& in) {
        const std::size_t count = FColumns.size();
        for (std::size_t i = 0; i < count;) {
            const TColumnReading& reading = FColumns[i];
            if (reading.NumberRun > 0) {
                const std::size_t read = in.ReadPresentNumbers(reading.NumberRun, FNumbers.data());
                if (read > 0) {
                    FLoad.SetNumbers(static_cast<int>(i), std::span<const double>(FNumbers).first(read));
                    i += read;
                    if (read == reading.NumberRun) {
                        continue;
                    }
                }
            }
            ReadValue(in, FEmptyFlags, static_cast<int>(i), FColumns[i]);
            ++i;
        }
    }

    // Reads a value of column, whatever form the file gives it; emptyFlags tells whether an empty flag leads it.
    void ReadValue(TTagReader& in, bool emptyFlags, int column, const TColumnReading& reading) {
        if (emptyFlags && in.ReadBoolean()) {
            FLoad.SetEmpty(column);
            return;
        }
        switch (reading.Kind) {
        case TValueKind::Integer:
            FLoad.SetInteger(column, in.ReadInteger());
            break;
        case TValueKind::Boolean:
            FLoad.SetBoolean(column, in.ReadBoolean());
            break;
        case TValueKind::Extended:
            if (const double number = in.ReadFloat(); reading.ZeroIsEmpty && number == 0.0) {
                FLoad.SetEmpty(column);
            } else {
                FLoad.SetNumber(column, number);
            }
            break;
        case TValueKind::Text:
            in.ReadFileText(FText);
            if (FText.Encoding == TFileText::TEncoding::Latin1) {
                FLoad.SetText(column, QLatin1StringView(FText.Bytes));
            } else {
                FLoad.SetText(column, FText.ToString());
            }
            break;
        }
    }

    void PrepareColumns() {
        FEmptyFlags = FVersion >= VersionEmptyFlags;
        FColumns.clear();
        FColumns.reserve(static_cast<std::size_t>(FTable.FieldCount()));
        for (int i = 0; i < FTable.FieldCount(); ++i) {
            const TFieldType type = FTable.Field(i).Type;
            const bool moment = type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime;
            FColumns.push_back({ValueKindOf(type), moment});
        }
        // Runs are read in a form that begins with the empty flag.
        for (std::size_t i = FColumns.size(); FEmptyFlags && i-- > 0;) {
            TColumnReading& reading = FColumns[i];
            if (reading.Kind == TValueKind::Extended && !reading.ZeroIsEmpty) {
                reading.NumberRun = 1 + (i + 1 < FColumns.size() ? FColumns[i + 1].NumberRun : 0);
            }
        }
        FNumbers.resize(FColumns.size());
    }

    TMemTable& FTable;
    TMemTable::TLoad& FLoad;
    TTagReader FIn;
    int& FVersion;
    std::vector<TColumnReading> FColumns;
    std::vector<double> FNumbers; // a run of numbers read, one place for each column
    TFileText FText;              // the text last read, kept from one value to the next
    bool FEmptyFlags = false;     // every value is led by its empty flag
};

} // namespace

void TBinaryStreamFormat::ReadTable(TMemTable& table, QByteArrayView bytes) {
    FLastReadVersion = 0;
    TMemTable::TLoad load(table);
    try {
        TTableLoader(table, load, bytes, FLastReadVersion).Run();
    } catch (...) {
        // The rows read so far stay, and the table is back in use on its first row.
        load.Finish();
        throw;
    }
    load.Finish();
}
QByteArray TBinaryStreamFormat::ReadWholeFile(QFile& file) {
    if (!file.open(QIODevice::ReadOnly)) {
        throw TFailure(
            QStringLiteral("Cannot open file \"%1\". %2").arg(MessagePath(file.fileName()), file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        FailRead();
    }
    return bytes;
}

void TBinaryStreamFormat::ReadTableFile(TMemTable& table, const QString& path) {
    QFile file(path);
    ReadTable(table, ReadWholeFile(file));
}

/*
 * Shared helpers for the table tests. DefineProgramColumns and OpenProgramTable give a TMemTable
 * the program's columns from SignalColumns and open it in US English. PostProgramRow appends and
 * posts one complete row, and Times reads the TIME column back in row order. TFileBuilder
 * assembles the bytes of a tagged binary stream for reading tests. Each of its methods appends to
 * FBytes and returns the builder, so calls chain in the order the bytes must appear.
 */
#include "uTableFixtures.h"

#include "TestPaths.h"
#include "uSignalColumns.h"

#include <QFile>

void DefineProgramColumns(TMemTable& table) {
    // Clearing first means a second call replaces the columns instead of adding a second set.
    table.ClearFields();
    for (const TSignalColumn& column : SignalColumns) {
        TFieldDef def = SignalFieldDef(column);
        // Only columns formatted with TimeMask get TimeEditMask on top of the definition that
        // SignalFieldDef builds.
        if (column.Format == TColumnFormat::TimeMask) {
            def.EditMask = QString::fromLatin1(TimeEditMask);
        }
        table.AddField(def);
    }
}

void OpenProgramTable(TMemTable& table) {
    // The locale is set before the columns are defined and the table opened, so display texts such
    // as 8/4/2002 follow US English in every test.
    table.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    DefineProgramColumns(table);
    table.Open();
}

void PostProgramRow(TMemTable& table, double day, const QString& time, double price) {
    table.Append();
    table.SetValue(ColumnName(TSignalColumnId::Date), day);
    table.SetValue(ColumnName(TSignalColumnId::Time), time);
    // Each price column gets its own value, price plus its position: a price of 1234.5 gives
    // 1234.5, then 1235.5, and so on.
    for (std::size_t i = 0; i < SignalPriceColumns.size(); ++i) {
        table.SetValue(QString::fromLatin1(SignalPriceColumns[i].Name), price + static_cast<double>(i));
    }
    table.Post();
}

QStringList Times(const TMemTable& table) {
    QStringList times;
    const int time = table.FieldIndex(ColumnName(TSignalColumnId::Time));
    for (int row = 0; row < table.RecordCount(); ++row) {
        const TFieldValue value = table.RowValue(row, time);
        // A row with no text in TIME shows as "<empty>", so a list comparison still shows where
        // such a row sorts.
        times << (std::holds_alternative<QString>(value) ? std::get<QString>(value) : QStringLiteral("<empty>"));
    }
    return times;
}

QString TableDataPath(const QString& name) {
    return QString::fromUtf8(TestDataDir) + "/table/" + name;
}

TFileBuilder& TFileBuilder::Raw(std::initializer_list<int> bytes) {
    for (const int byte : bytes) {
        FBytes.append(static_cast<char>(byte));
    }
    return *this;
}

TFileBuilder& TFileBuilder::Raw(QByteArrayView bytes) {
    FBytes.append(bytes);
    return *this;
}

TFileBuilder& TFileBuilder::Int(qint64 value) {
    TByteWriter out;
    // The narrowest tag that holds the value is chosen: 100 is written as tagInt8 and one byte,
    // 200 as tagInt16 and two bytes, 40000 as tagInt32 and four bytes.
    if (value >= -128 && value <= 127) {
        out.PutByte(tagInt8);
        out.PutByte(static_cast<std::uint8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        out.PutByte(tagInt16);
        out.PutInt16(static_cast<std::int16_t>(value));
    } else {
        out.PutByte(tagInt32);
        out.PutInt32(static_cast<std::int32_t>(value));
    }
    return Raw(out.Bytes());
}

TFileBuilder& TFileBuilder::Text(QByteArrayView latin1) {
    // The length goes in a single byte after tagString, and the bytes of the text follow it.
    Raw({tagString, static_cast<int>(latin1.size())});
    return Raw(latin1);
}

TFileBuilder& TFileBuilder::Extended(double value) {
    const TExtendedBytes bytes = ExtendedFromDouble(value);
    Raw({tagExtended});
    return Raw(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), 10));
}

TFileBuilder& TFileBuilder::Column(int version, QByteArrayView name, QByteArrayView type, int size, bool required) {
    Text(name).Text(type).Int(size).Text(name).Text("").Int(10).Bool(required).Bool(false);
    // Later stream versions add fields after the common ones: from 250 a "Data" text, and from 251
    // an empty text after it as well.
    if (version >= 250) {
        Text("Data");
    }
    if (version >= 251) {
        Text("");
    }
    return *this;
}

// The table file format: exact bytes written, every version branch and tag read, the read failures, hostile input
// and failing writes.

#include "TBinaryStreamFormat.h"
#include "TMemTable.h"
#include "uTableFixtures.h"

#include "TFileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <bit>
#include <functional>
#include <tuple>

namespace {

// Checks the table file format through each table's DefaultFormat: EncodeTable and WriteTable
// produce bytes, and ReadTable and ReadTableFile parse them back into a TMemTable. Expected bytes
// are either measured against known sizes or built piece by piece with TFileBuilder, whose Begin
// and End open and close lists. Most read cases live in one vector of TReadCase, run by a single
// test that also requires each case's seed file on disk to hold exactly the case's bytes.
// ReadFailure turns a thrown TFailure into its message, so success and failure compare alike.
// Failing writes go through a QIODevice that refuses bytes past a limit, and through
// TFileSizeLimit for real files.
constexpr double Day = 37472.0; // 4 August 2002

// Every message a read of any input may end with, apart from the "Unknown field type (...)" form
// that IsReadMessage checks separately. A message outside this set means the reader failed in some
// way the format does not name.
const QStringList ReadMessages{"Invalid stream format", "Stream read error", "Invalid property value"};

// The message a read ends with, "" for a normal read.
QString ReadFailure(TMemTable& table, QByteArrayView bytes) {
    // Only TFailure is caught here, so any other exception escapes and fails the calling test
    // instead of being counted as a read message.
    try {
        table.DefaultFormat().ReadTable(table, bytes);
    } catch (const TFailure& failure) {
        return failure.Message();
    }
    return QString();
}

bool IsReadMessage(const QString& message) {
    // An empty message stands for a read that finished, and the prefix and suffix test accepts the
    // unknown-type message for any type name in between.
    return message.isEmpty() || ReadMessages.contains(message) ||
           (message.startsWith("Unknown field type (") && message.endsWith(")"));
}

// Builds the program table's file with rows four to a day: i / 4 is integer division, so rows 0 to
// 3 get Day and rows 4 to 7 get Day - 1. Times cycle 0900, 1000, 1100, 1200; for example i = 2
// gives 900 + 200 = 1100, padded to four digits. Prices are 1.2345 + i.
QByteArray ProgramTableBytes(int rows) {
    TMemTable table;
    OpenProgramTable(table);
    table.SetSortOrder({"DATE", "TIME"}, true, true);
    for (int i = 0; i < rows; ++i) {
        PostProgramRow(table, Day - i / 4, QString("%1").arg(900 + (i % 4) * 100, 4, 10, QChar('0')), 1.2345 + i);
    }
    return table.DefaultFormat().EncodeTable(table);
}

TEST(WriteTable, EmptyProgramTableHasTheDocumentedLayout) {
    const QByteArray bytes = ProgramTableBytes(0);
    // 607 bytes is the 594 bytes of the fourteen column entries listed in the next test plus the
    // 13 bytes around them. Those 13 are the 7 header bytes, the column list's begin and end, and
    // 4 closing bytes for the empty list after the columns and the empty row list.
    ASSERT_EQ(bytes.size(), 607);
    EXPECT_EQ(bytes.left(7), QByteArray::fromHex("54504630"
                                                 "03fb00"));
    EXPECT_EQ(bytes[7], tagListBegin);
    // The first 34 bytes of the column list are the DATE entry, the same 34 the next test measures
    // for DATE alone.
    EXPECT_EQ(bytes.mid(8, 34), TFileBuilder()
                                    .Text("DATE")
                                    .Text("Date")
                                    .Raw({0x02, 0x00})
                                    .Text("DATE")
                                    .Text("")
                                    .Raw({0x02, 0x0A, 0x09, 0x08})
                                    .Text("Data")
                                    .Text("")
                                    .Bytes());
    EXPECT_EQ(bytes[602], tagListEnd);
    EXPECT_EQ(bytes.mid(603), QByteArray::fromHex("01000100"));
}

TEST(WriteTable, ColumnEntriesHaveTheDocumentedSizes) {
    // A file of one column is the 13 bytes around its entry.
    const std::pair<const char*, int> entries[] = {
        {"DATE", 34},      {"TIME", 46},     {"CURRENT", 41},   {"HIGHEST", 41},    {"LOWEST", 39},
        {"PRICE_24", 43},  {"PRICE_48", 43}, {"PRICE_64", 43},  {"BUY_SIG", 41},    {"BUY_STOP", 43},
        {"BUY_LIMIT", 45}, {"SELL_SIG", 43}, {"SELL_STOP", 45}, {"SELL_LIMIT", 47},
    };
    TMemTable program;
    DefineProgramColumns(program);
    for (const auto& [name, size] : entries) {
        TMemTable table;
        table.AddField(program.Field(program.FieldByName(name)));
        // Subtracting the fixed 13 bytes that every file carries leaves the size of the one entry,
        // whatever the column's name or type.
        EXPECT_EQ(table.DefaultFormat().EncodeTable(table).size() - 13, size) << name;
    }
}

TEST(WriteTable, ProgramRowsTake167BytesEach) {
    // 607 + 128 * 167 = 21983. A row is 1 begin byte, 2 status bytes, 14 one-byte empty flags, 11
    // for the DATE extended, 6 for the four-letter TIME text, 132 for twelve extended numbers and
    // 1 end byte.
    EXPECT_EQ(ProgramTableBytes(128).size(), 21983);

    TMemTable table;
    OpenProgramTable(table);
    PostProgramRow(table, Day, "0930", 1.0);
    TFileBuilder row;
    // The builder mirrors one row: status 0, then for each value an empty flag followed by the
    // value. The two final Ends close the row and then the row list.
    row.Begin().Int(0).Bool(false).Extended(Day).Bool(false).Text("0930");
    for (int i = 0; i < 12; ++i) {
        row.Bool(false).Extended(1.0 + i);
    }
    row.End().End();
    const QByteArray bytes = table.DefaultFormat().EncodeTable(table);
    // Offset 605 is where the row list begins, right after the empty list between columns and
    // rows.
    EXPECT_EQ(bytes.mid(605), QByteArray::fromHex("01") + row.Bytes());
    // Offset 610 follows the row list's begin byte, the row's begin byte, the two-byte status and
    // the one-byte empty flag. The 11 bytes are the extended's tag and its ten bytes.
    EXPECT_EQ(bytes.mid(610, 11), QByteArray::fromHex("05 000000000000 6092 0e40")) << "4 August 2002 as an extended";
}

// The writer picks a tag per text. A short text gets a one-byte length, the 300-character text
// gets a four-byte little-endian length (300 does not fit the one byte), and a text with a
// character outside Latin-1 is stored as UTF-8 with its byte length.
TEST(WriteTable, TextsPickTheirTag) {
    TMemTable table;
    table.AddField({.Name = "NOTE", .Type = TFieldType::Memo});
    table.Open();
    const QString long300(300, u'x');
    // The euro sign is not in Latin-1, which forces the UTF-8 form. Its twelve UTF-8 bytes count ä
    // as two and € as three.
    for (const QString& text : {QString("plain"), long300, QString("Währung €")}) {
        table.Append();
        table.SetValue(0, text);
        table.Post();
    }
    const QByteArray bytes = table.DefaultFormat().EncodeTable(table);
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("0605") + "plain"));
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("0c2c010000") + long300.toLatin1()));
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("140c000000") + QString("Währung €").toUtf8()));

    TMemTable back;
    back.DefaultFormat().ReadTable(back, bytes);
    EXPECT_EQ(back.RowValue(1, 0), TFieldValue(long300));
    EXPECT_EQ(back.RowValue(2, 0), TFieldValue(QString("Währung €")));
}

// 607 + 3 * 167 = 1108 bytes. The rows come back in file order because this table has no sort
// order, and encoding them again must reproduce the file exactly.
TEST(ReadTable, GoldenFileReadsAndWritesBackByteForByte) {
    const QByteArray golden = ReadBytes(TableDataPath("program-3rows.kvt"));
    ASSERT_EQ(golden.size(), 607 + 3 * 167);
    TMemTable table;
    table.DefaultFormat().ReadTable(table, golden);
    EXPECT_EQ(table.DefaultFormat().LastReadVersion(), 251);
    EXPECT_EQ(Times(table), QStringList({"1100", "1000", "0930"}));
    EXPECT_EQ(table.DefaultFormat().EncodeTable(table), golden);
}

// The rows probe the format's edges: "930" against "0930" as texts, and 1e-300 as a tiny double
// that must survive the extended encoding. The changed label and width must survive as well.
TEST(ReadTable, WrittenFileReadsBackIntoTheSameColumnsAndRows) {
    QTemporaryDir folder;
    const QString path = folder.filePath("EURUSD.kvt");
    TMemTable written;
    OpenProgramTable(written);
    written.SetDisplayLabel(3, "Höchst");
    written.SetDisplayWidth(4, 12);
    written.SetSortOrder({"DATE", "TIME"}, true, true);
    PostProgramRow(written, Day, "930", 1.5);
    PostProgramRow(written, Day, "1015", 0.1);
    PostProgramRow(written, Day - 1, "0930", 1e-300);
    written.DefaultFormat().WriteTableFile(written, path);

    TMemTable read;
    read.DefaultFormat().ReadTableFile(read, path);
    ASSERT_EQ(read.FieldCount(), 14);
    for (int i = 0; i < 14; ++i) {
        const TFieldDef& a = written.Field(i);
        const TFieldDef& b = read.Field(i);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.Type, a.Type);
        EXPECT_EQ(b.Size, a.Size);
        EXPECT_EQ(b.DisplayName(), a.DisplayName());
        EXPECT_EQ(b.EditMask, a.EditMask);
        EXPECT_EQ(b.EffectiveDisplayWidth(), a.EffectiveDisplayWidth());
        EXPECT_EQ(b.Required, a.Required);
    }
    ASSERT_EQ(read.RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(read.Row(row).Values, written.Row(row).Values) << row;
    }
    // A fresh read leaves the first row current, counted from one.
    EXPECT_EQ(read.RecNo(), 1);
    EXPECT_EQ(read.DefaultFormat().EncodeTable(read), ReadBytes(path));
}

// --- Hand-built files

// Two columns, DATE and TIME, and rows of a day and a time, as a file of the given version lays them out.
TFileBuilder SmallFile(int version, const std::vector<std::pair<double, QByteArray>>& rows) {
    // Lays out rows by version. Version 100 has no version number after the signature. From 200
    // on, an empty list sits between columns and rows. From 230 on, each row is its own list
    // starting with a status. From 249 on, every value has an empty flag in front of it. Before
    // 230, rows are values back to back inside the row list.
    TFileBuilder file;
    file.Signature();
    if (version != 100) {
        file.Int(version);
    }
    file.Begin().Column(version, "DATE", "Date", 0, true).Column(version, "TIME", "String", 4, true).End();
    if (version >= 200) {
        file.Begin().End();
    }
    file.Begin();
    for (const auto& [day, time] : rows) {
        if (version >= 230) {
            file.Begin().Int(0);
        }
        if (version >= 249) {
            file.Bool(false);
        }
        file.Extended(day);
        if (version >= 249) {
            file.Bool(false);
        }
        file.Text(time);
        if (version >= 230) {
            file.End();
        }
    }
    return file.End();
}

// The column list is left open, so a caller can append a failing column or close it with End.
TFileBuilder SmallHeader(int version = 251) {
    return TFileBuilder()
        .Signature()
        .Int(version)
        .Begin()
        .Column(version, "DATE", "Date")
        .Column(version, "TIME", "String", 4);
}

// One read case: the bytes, the message the read must end with, the row count afterwards, and an
// optional extra check on the table.
struct TReadCase {
    const char* Name; // also the seed file tests/data/table/cases/<Name>.kvt
    QByteArray Bytes;
    QString Message; // "" for a normal read
    int Rows;        // rows in the table afterwards
    std::function<void(const TMemTable&)> Check = {};
};

// Yields "<empty>" for any value that is not text, so an empty cell and a number in a text column
// look the same here.
QString TextAt(const TMemTable& table, int row, const char* field) {
    const TFieldValue value = table.RowValue(row, table.FieldByName(field));
    return std::holds_alternative<QString>(value) ? std::get<QString>(value) : QStringLiteral("<empty>");
}

std::vector<TReadCase> ReadCases() {
    const std::vector<std::pair<double, QByteArray>> twoRows{{Day, "0930"}, {Day - 1, "1015"}};
    // Checks the second row, so both rows must have been read, in order, and the file's version
    // must have been recorded.
    const auto twoRowsRead = [](int version) {
        return [version](const TMemTable& t) {
            EXPECT_EQ(t.DefaultFormat().LastReadVersion(), version);
            EXPECT_EQ(t.FieldCount(), 2);
            EXPECT_EQ(t.RowValue(1, 0), TFieldValue(Day - 1));
            EXPECT_EQ(TextAt(t, 1, "TIME"), "1015");
        };
    };
    // Each version branch reads the same two rows, including a version above any branch, which
    // takes the newest layout.
    std::vector<TReadCase> cases{
        {"v100-no-version", SmallFile(100, twoRows).Bytes(), "", 2, twoRowsRead(100)},
        {"v230-row-status", SmallFile(230, twoRows).Bytes(), "", 2, twoRowsRead(230)},
        {"v249-empty-flags", SmallFile(249, twoRows).Bytes(), "", 2, twoRowsRead(249)},
        {"v250-field-kind", SmallFile(250, twoRows).Bytes(), "", 2, twoRowsRead(250)},
        {"v251-default-expression", SmallFile(251, twoRows).Bytes(), "", 2, twoRowsRead(251)},
        {"v300-later-version", SmallFile(300, twoRows).Bytes(), "", 2, twoRowsRead(300)},
    };

    // A version 200 file carries a real index entry: a name, its field list, a display name and
    // four flags. Rows of that version are bare values, so the single row is just one extended.
    cases.push_back({"v200-index-list",
                     TFileBuilder()
                         .Signature()
                         .Int(200)
                         .Begin()
                         .Column(200, "DATE", "Date")
                         .End()
                         .Begin()
                         .Text("ixDate")
                         .Text("DATE")
                         .Text("By day")
                         .Bool(true)
                         .Bool(false)
                         .Bool(false)
                         .Bool(true)
                         .End()
                         .Begin()
                         .Extended(Day)
                         .End()
                         .Bytes(),
                     "", 1, [](const TMemTable& t) {
                         ASSERT_EQ(t.IndexDefs().size(), 1u);
                         EXPECT_EQ(t.IndexDefs()[0].DisplayName, "By day");
                         EXPECT_TRUE(t.IndexDefs()[0].Descending && t.IndexDefs()[0].Unique);
                     }});

    // Column properties: kinds, defaults, labels in every text tag, integers in every width.
    cases.push_back({"tag-variants-in-columns",
                     TFileBuilder()
                         .Signature()
                         .Raw({tagInt32, 0xFB, 0, 0, 0})
                         .Begin()
                         .Raw({tagLongString, 4, 0, 0, 0})
                         .Raw("NOTE")
                         .Text("Memo")
                         .Raw({tagInt16, 0x00, 0x01})
                         .Raw({tagWideString, 3, 0, 0, 0, 'Z', 0, 0xE4, 0, 0xAC, 0x20})
                         .Raw({tagUtf8String, 3, 0, 0, 0, 0xE2, 0x82, 0xAC})
                         .Raw({tagInt32, 0x20, 0, 0, 0})
                         .Raw({0x05}) // required: any byte but tagTrue is false
                         .Raw({tagTrue})
                         .Text("Calculated")
                         .Text("'x'")
                         .Text("AMOUNT")
                         .Text("Currency")
                         .Int(0)
                         .Text("")
                         .Text("")
                         .Int(0)
                         .Bool(true)
                         .Bool(false)
                         .Text("Bogus")
                         .Text("")
                         .End()
                         .Begin()
                         .End()
                         .Begin()
                         .End()
                         .Bytes(),
                     "", 0, [](const TMemTable& t) {
                         ASSERT_EQ(t.FieldCount(), 2);
                         const TFieldDef& note = t.Field(0);
                         EXPECT_EQ(note.Name, "NOTE");
                         EXPECT_EQ(note.Size, 256);
                         EXPECT_EQ(note.DisplayLabel, QString::fromUtf8("Zä€"));
                         EXPECT_EQ(note.EditMask, QString::fromUtf8("€"));
                         EXPECT_EQ(note.DisplayWidth, 32);
                         EXPECT_FALSE(note.Required);
                         EXPECT_TRUE(note.ReadOnly);
                         EXPECT_EQ(note.Kind, TFieldKind::Calculated);
                         EXPECT_EQ(note.DefaultExpression, "'x'");
                         EXPECT_EQ(t.Field(1).Kind, TFieldKind::Data) << "an unknown kind counts as Data";
                         EXPECT_TRUE(t.Field(1).Required);
                     }});

    // Values: floats from integers and tagInt64, texts from wide and UTF-8 tags, a Date of 0.0, a cut text.
    TFileBuilder values = SmallHeader().End().Begin().End().Begin();
    values.Begin()
        .Int(0)
        .Bool(false)
        .Raw({tagInt32, 0x60, 0x92, 0, 0})
        .Bool(false)
        .Raw({tagWideString, 4, 0, 0, 0, '0', 0, '9', 0, '3', 0, '0', 0});
    values.End();
    values.Begin()
        .Int(0)
        .Bool(false)
        .Raw({tagInt64, 0x5F, 0x92, 0, 0, 0, 0, 0, 0})
        .Bool(false)
        .Raw({tagUtf8String, 6, 0, 0, 0, '1', '2', '3', '4', '5', '6'});
    values.End();
    values.Begin().Int(0).Raw({0x01}).Extended(0.0).Bool(false).Raw({tagLongString, 2, 0, 0, 0, 'a', 'b'}).End();
    // With TIME's flag true, no value follows it, and the row ends straight after the flag.
    values.Begin().Int(0).Bool(false).Raw({tagInt8, 0x7F}).Bool(true).End();
    values.End();
    cases.push_back({"tag-variants-in-values", values.Bytes(), "", 4, [](const TMemTable& t) {
                         EXPECT_EQ(t.RowValue(0, 0), TFieldValue(Day));
                         EXPECT_EQ(TextAt(t, 0, "TIME"), "0930");
                         EXPECT_EQ(t.RowValue(1, 0), TFieldValue(Day - 1));
                         EXPECT_EQ(TextAt(t, 1, "TIME"), "1234") << "cut to the column's size";
                         EXPECT_EQ(t.RowValue(2, 0).index(), 0u) << "a Date of 0.0 is empty";
                         EXPECT_EQ(TextAt(t, 2, "TIME"), "ab");
                         EXPECT_EQ(t.RowValue(3, 0), TFieldValue(127.0));
                         EXPECT_EQ(TextAt(t, 3, "TIME"), "<empty>");
                     }});

    // Statuses 0, 3 and 2 give dates Day, Day - 3 and Day - 2. The status 3 row is dropped on
    // read, so the second row kept is Day - 2.
    TFileBuilder statuses = SmallHeader().End().Begin().End().Begin();
    for (const int status : {0, 3, 2}) {
        statuses.Begin().Int(status).Bool(false).Extended(Day - status).Bool(true).End();
    }
    cases.push_back({"status-3-deleted", statuses.End().Bytes(), "", 2, [](const TMemTable& t) {
                         EXPECT_EQ(t.RowValue(1, 0), TFieldValue(Day - 2));
                         EXPECT_EQ(t.Row(1).Status, rsInserted);
                         // The deleted row stays out of the written file too.
                         TMemTable again;
                         again.DefaultFormat().ReadTable(again, t.DefaultFormat().EncodeTable(t));
                         ASSERT_EQ(again.RecordCount(), 2);
                         EXPECT_EQ(again.RowValue(0, 0), TFieldValue(Day));
                         EXPECT_EQ(again.RowValue(1, 0), TFieldValue(Day - 2));
                     }});

    // A status 1 row is followed, inside the same row list, by more status-and-values groups.
    // Those become its older versions; the second group has both values empty.
    TFileBuilder older = SmallHeader().End().Begin().End().Begin();
    older.Begin().Int(1).Bool(false).Extended(Day).Bool(false).Text("1100");
    older.Int(0).Bool(false).Extended(Day).Bool(false).Text("1000");
    older.Int(0).Bool(true).Bool(true);
    older.End().End();
    cases.push_back({"older-versions", older.Bytes(), "", 1, [](const TMemTable& t) {
                         EXPECT_EQ(t.Row(0).Status, rsModified);
                         ASSERT_EQ(t.OlderVersions(0).size(), 2u);
                         EXPECT_EQ(t.OlderVersions(0)[0].Values[1], TFieldValue(QString("1000")));
                         EXPECT_EQ(t.OlderVersions(0)[1].Values[0].index(), 0u);
                     }});

    // The table's own 14 columns stay and read the rows.
    TFileBuilder ownColumns;
    ownColumns.Signature().Int(251).Begin().End().Begin().End().Begin().Begin().Int(0).Bool(false).Extended(Day);
    ownColumns.Bool(false).Text("0930");
    for (int i = 0; i < 12; ++i) {
        ownColumns.Bool(false).Extended(i);
    }
    ownColumns.End().End();
    cases.push_back({"empty-column-list", ownColumns.Bytes(), "", 1, [](const TMemTable& t) {
                         EXPECT_EQ(t.FieldCount(), 14);
                         EXPECT_EQ(t.RowValue(0, 13), TFieldValue(11.0));
                     }});

    // A run of numbers broken by values in other forms: each is read as it comes, the rest of the run still in one go.
    TFileBuilder mixedNumbers;
    mixedNumbers.Signature().Int(251).Begin().End().Begin().End().Begin().Begin().Int(0).Bool(false).Extended(Day);
    mixedNumbers.Bool(false).Text("0930");
    for (int i = 0; i < 12; ++i) {
        if (i == 3) {
            mixedNumbers.Bool(true); // empty
        } else if (i == 5) {
            mixedNumbers.Bool(false).Int(7); // a whole number as an integer
        } else if (i == 8) {
            mixedNumbers.Raw({0x00}).Extended(2.5); // any flag but tagTrue is false
        } else {
            mixedNumbers.Bool(false).Extended(i + 0.25);
        }
    }
    mixedNumbers.End().End();
    cases.push_back({"number-run-mixed-forms", mixedNumbers.Bytes(), "", 1, [](const TMemTable& t) {
                         EXPECT_EQ(t.RowValue(0, 2), TFieldValue(0.25));
                         EXPECT_EQ(t.RowValue(0, 4), TFieldValue(2.25));
                         EXPECT_EQ(t.RowValue(0, 5).index(), 0u);
                         EXPECT_EQ(t.RowValue(0, 6), TFieldValue(4.25));
                         EXPECT_EQ(t.RowValue(0, 7), TFieldValue(7.0));
                         EXPECT_EQ(t.RowValue(0, 9), TFieldValue(7.25));
                         EXPECT_EQ(t.RowValue(0, 10), TFieldValue(2.5));
                         EXPECT_EQ(t.RowValue(0, 13), TFieldValue(11.25));
                     }});

    // Failures, from the signature to the last row.
    const QByteArray good = SmallFile(251, twoRows).Bytes();
    const auto columnsReplaced = [](const TMemTable& t) {
        EXPECT_EQ(t.FieldCount(), 2);
    };
    cases.push_back({"fail-empty-file", "", "Stream read error", 0});
    cases.push_back({"fail-short-signature", "TPF", "Stream read error", 0});
    // The wrong signature comes before a complete valid body, so the message can only come from
    // the signature check.
    cases.push_back({"fail-wrong-signature", "TPF1" + good.mid(4), "Invalid stream format", 0});
    cases.push_back({"fail-signature-only", "TPF0", "Stream read error", 0});
    cases.push_back(
        {"fail-version-as-text", TFileBuilder().Signature().Text("251").Bytes(), "Invalid property value", 0});
    // DATE and TIME are read before the unknown type, which is why the check expects two columns.
    cases.push_back({"fail-type-guid", SmallHeader().Column(251, "ID", "Guid").Bytes(), "Unknown field type (Guid)", 0,
                     columnsReplaced});
    cases.push_back({"fail-type-variant", SmallHeader().Column(251, "V", "Variant").Bytes(),
                     "Unknown field type (Variant)", 0, columnsReplaced});
    cases.push_back({"fail-type-lower-case",
                     TFileBuilder().Signature().Int(251).Begin().Column(251, "P", "float").Bytes(),
                     "Unknown field type (float)", 0, [](const TMemTable& t) {
                         EXPECT_EQ(t.FieldCount(), 0) << "replaced by the entries read";
                     }});
    cases.push_back({"fail-size-as-text",
                     TFileBuilder().Signature().Int(251).Begin().Text("P").Text("Float").Text("0").Bytes(),
                     "Invalid property value", 0});
    cases.push_back({"fail-size-as-int64",
                     TFileBuilder()
                         .Signature()
                         .Int(251)
                         .Begin()
                         .Text("P")
                         .Text("Float")
                         .Raw({tagInt64, 0, 0, 0, 0, 0, 0, 0, 0})
                         .Bytes(),
                     "Invalid property value", 0});
    cases.push_back({"fail-date-as-text",
                     SmallHeader().End().Begin().End().Begin().Begin().Int(0).Bool(false).Text("37472").Bytes(),
                     "Invalid property value", 0, columnsReplaced});
    // From version 230 on, a row must open with a list marker, so an integer where the row should
    // begin is a bad value, not a short file.
    cases.push_back({"fail-row-without-list-begin", SmallHeader().End().Begin().End().Begin().Int(0).Bytes(),
                     "Invalid property value", 0});
    cases.push_back(
        {"fail-truncated-second-row", good.left(good.size() - 5), "Stream read error", 1, [](const TMemTable& t) {
             EXPECT_EQ(TextAt(t, 0, "TIME"), "0930");
         }});
    // Only the row list's last end marker is missing, so both rows stay even though the read
    // fails.
    cases.push_back({"fail-missing-list-end", good.chopped(1), "Stream read error", 2});
    // Cutting 4 bytes lands inside the modified row's older versions, and the whole row goes with
    // them.
    cases.push_back({"fail-truncated-older-version", older.Bytes().chopped(4), "Stream read error", 0});

    // Lengths that point beyond the file are refused before anything is allocated.
    const QByteArray padding(1000, '\0');
    // The hostile tag sits where the column's label would follow its name, type and size.
    const auto hostileLabel = [&](std::initializer_list<int> tagAndLength) {
        return TFileBuilder()
            .Signature()
            .Int(251)
            .Begin()
            .Text("P")
            .Text("Float")
            .Int(0)
            .Raw(tagAndLength)
            .Raw(padding);
    };
    cases.push_back({"hostile-long-string-2gb", hostileLabel({tagLongString, 0xFF, 0xFF, 0xFF, 0x7F}).Bytes(),
                     "Stream read error", 0});
    cases.push_back({"hostile-long-string-negative", hostileLabel({tagLongString, 0xFF, 0xFF, 0xFF, 0xFF}).Bytes(),
                     "Stream read error", 0});
    cases.push_back({"hostile-wide-string-count", hostileLabel({tagWideString, 0x00, 0x00, 0x00, 0x80}).Bytes(),
                     "Stream read error", 0});
    cases.push_back(
        {"hostile-utf8-length", hostileLabel({tagUtf8String, 0x01, 0x10, 0x00, 0x00}).Bytes(), "Stream read error", 0});
    // A one-byte length of 255 is followed by a file cut to 30 bytes in all.
    cases.push_back({"hostile-short-string", hostileLabel({tagString, 0xFF}).Bytes().left(30), "Stream read error", 0});
    return cases;
}

// Every case starts from the open program table, so a failing read shows what it replaced. The
// table must be usable (IsOpen) afterwards, whatever the outcome.
TEST(ReadTable, HandBuiltFiles) {
    for (const TReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.Name);
        TMemTable table;
        OpenProgramTable(table);
        EXPECT_EQ(ReadFailure(table, c.Bytes), c.Message);
        EXPECT_EQ(table.RecordCount(), c.Rows);
        EXPECT_TRUE(table.IsOpen());
        if (c.Check) {
            c.Check(table);
        }
        // The fuzzer's seeds are these files; keep them in step with the cases.
        EXPECT_EQ(ReadBytes(TableDataPath(QString("cases/%1.kvt").arg(c.Name))), c.Bytes)
            << "tests/data/table/cases/" << c.Name << ".kvt should hold " << c.Bytes.toHex().constData();
    }
}

// A Date of 0.0 is read as no value. When written back, the row carries only its DATE marker and
// the TIME text, with no extended value for DATE.
TEST(ReadTable, ADateOfZeroIsWrittenBackAsEmpty) {
    const QByteArray file = SmallHeader()
                                .End()
                                .Begin()
                                .End()
                                .Begin()
                                .Begin()
                                .Int(0)
                                .Bool(false)
                                .Extended(0.0)
                                .Bool(false)
                                .Text("0930")
                                .End()
                                .End()
                                .Bytes();
    TMemTable table;
    table.DefaultFormat().ReadTable(table, file);
    const QByteArray written = table.DefaultFormat().EncodeTable(table);
    EXPECT_TRUE(written.endsWith(QByteArray::fromHex("01 0200 09 08 0604 30393330 00 00")));
}

// The five columns are named after their types. Only the three moment columns, 1 to 3, treat zero
// as empty. A Float zero stays a number, and the denormal 1e-310 in a Time column is not zero and
// stays.
TEST(ReadTable, DatesAndTimesAmongNumbersAreEmptyExactlyWhenZero) {
    // One run of number columns with dates and times inside it; only their 0.0, of either sign, is no value.
    TFileBuilder file = TFileBuilder().Signature().Int(251).Begin();
    for (const char* type : {"Float", "Date", "Time", "DateTime", "Float"}) {
        file.Column(251, type, type);
    }
    file.End().Begin().End().Begin();
    const std::vector<std::array<double, 5>> rows = {
        {1.5, 0.0, 0.0, 0.0, -0.0},
        {0.0, Day, 0.5, Day + 0.5, 2.5},
        {-0.0, -0.0, 1e-310, -0.0, 0.0},
        {0.0, 0.0, 0.25, 0.0, 0.0},
    };
    for (const auto& row : rows) {
        file.Begin().Int(0);
        for (const double number : row) {
            file.Bool(false).Extended(number);
        }
        file.End();
    }
    TMemTable table;
    table.DefaultFormat().ReadTable(table, file.End().Bytes());
    ASSERT_EQ(table.RecordCount(), static_cast<int>(rows.size()));
    for (int row = 0; row < table.RecordCount(); ++row) {
        for (int column = 0; column < 5; ++column) {
            const double number = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            // Columns 1 to 3 are Date, Time and DateTime; columns 0 and 4 are Float.
            const bool moment = column >= 1 && column <= 3;
            if (moment && number == 0.0) {
                EXPECT_EQ(table.RowValue(row, column).index(), 0u) << row << ", " << column;
            } else {
                EXPECT_EQ(table.RowValue(row, column), TFieldValue(number)) << row << ", " << column;
            }
        }
    }
}

// The deleted row (status 3) carries an older version of its own; both are dropped. The inserted
// row that follows must not pick up that older version, and the last row, status 0 with an empty
// TIME, stays unchanged with none.
TEST(ReadTable, RowsAfterOnesWithEarlierVersionsOrDeletedHaveOnlyTheirOwn) {
    TFileBuilder file = SmallHeader().End().Begin().End().Begin();
    file.Begin().Int(1).Bool(false).Extended(Day).Bool(false).Text("1100");
    file.Int(0).Bool(false).Extended(Day).Bool(false).Text("1000").End();
    file.Begin().Int(3).Bool(false).Extended(Day + 1).Bool(true);
    file.Int(0).Bool(false).Extended(Day + 1).Bool(false).Text("1200").End();
    file.Begin().Int(2).Bool(false).Extended(Day + 2).Bool(false).Text("1300").End();
    file.Begin().Int(0).Bool(false).Extended(Day + 3).Bool(true).End();
    TMemTable table;
    table.DefaultFormat().ReadTable(table, file.End().Bytes());
    ASSERT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.OlderVersions(0).size(), 1u);
    EXPECT_EQ(table.RowValue(1, 0), TFieldValue(Day + 2));
    EXPECT_EQ(table.Row(1).Status, rsInserted);
    EXPECT_TRUE(table.OlderVersions(1).empty());
    EXPECT_EQ(table.Row(2).Status, rsUnchanged);
    EXPECT_TRUE(table.OlderVersions(2).empty());
}

// In version 200 the row list holds bare values. With no columns such a row would consume nothing,
// so the integer 5 is refused as a bad value. In version 251 the row's own list markers make an
// empty row readable.
TEST(ReadTable, ATableWithoutColumnsRefusesRowsOfOldFilesInsteadOfLoopingForever) {
    // Before version 230 a row is just its values; with no columns such a row would read no bytes.
    TMemTable table;
    EXPECT_EQ(
        ReadFailure(table, TFileBuilder().Signature().Int(200).Begin().End().Begin().End().Begin().Int(5).Bytes()),
        "Invalid property value");
    // The same table is reused, and the second read replaces what the first left.
    EXPECT_EQ(
        ReadFailure(
            table,
            TFileBuilder().Signature().Int(251).Begin().End().Begin().End().Begin().Begin().Int(0).End().End().Bytes()),
        "");
    EXPECT_EQ(table.RecordCount(), 1) << "a row of no values is still a row";
}

// The three-row file is 1108 bytes; cutting 100 leaves 1008. Rows start at byte 606, so the first
// two end at 606 + 334 = 940, and the third is cut.
TEST(ReadTable, RowsReadBeforeAFailureStayAndTheTableIsBackInUse) {
    const QByteArray good = ProgramTableBytes(3);
    TMemTable table;
    OpenProgramTable(table);
    int refreshes = 0;
    // Counts DataChanged signals during the failed read, to check displays are told of the change
    // once, after the read.
    QObject::connect(&table, &TMemTable::DataChanged, [&] { ++refreshes; });
    EXPECT_EQ(ReadFailure(table, good.left(good.size() - 100)), "Stream read error");
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_EQ(refreshes, 1) << "displays hear once, after the read";
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.RecNo(), 1);

    PostProgramRow(table, Day + 5, "1200");
    EXPECT_EQ(table.RecNo(), 3) << "no order after a failed read: appended at the end";
    TMemTable back;
    back.DefaultFormat().ReadTable(back, table.DefaultFormat().EncodeTable(table));
    EXPECT_EQ(back.RecordCount(), 3);
}

// ProgramTableBytes(1) is 607 + 167 = 774 bytes, and every shorter prefix is tried. Only the
// 773-byte prefix has a whole row. The table is reused, so each read must clear what the previous
// one kept.
TEST(ReadTable, EveryCutOfAFileIsAReadErrorAndKeepsOnlyWholeRows) {
    // Cuts fall inside every value, also between a text's length and its last byte.
    const QByteArray whole = ProgramTableBytes(1);
    TMemTable table;
    OpenProgramTable(table);
    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ReadFailure(table, whole.left(size)), "Stream read error");
        EXPECT_EQ(table.RecordCount(), size == whole.size() - 1 ? 1 : 0) << "only the list's end is missing";
    }
    EXPECT_EQ(ReadFailure(table, whole), "");
    EXPECT_EQ(table.RecordCount(), 1);
}

// The reading table keeps its own sort order, while the writer's order lives only in the writer.
// The expected list is TIME in descending text order: "930" above "1015" above "0930".
TEST(ReadTable, ARereadKeepsTheTablesOrder) {
    TMemTable table;
    OpenProgramTable(table);
    table.SetSortOrder({"DATE", "TIME"}, true, true);
    TMemTable unordered;
    OpenProgramTable(unordered);
    for (const char* time : {"0930", "1015", "930"}) {
        PostProgramRow(unordered, Day, time);
    }
    table.DefaultFormat().ReadTable(table, unordered.DefaultFormat().EncodeTable(unordered));
    EXPECT_EQ(Times(table), QStringList({"930", "1015", "0930"}));
    EXPECT_EQ(Times(unordered), QStringList({"0930", "1015", "930"}));
}

// Any stored input, read into a bare table or into the sorted program table, must end in a known
// message and leave the table open. Whatever was kept must then encode to a file that reads
// cleanly with the same row count.
TEST(ReadTable, EveryKeptInputEndsInAReadMessage) {
    // Inputs the fuzzer found troublesome and the hand-built cases, read as the fuzzer reads them: into a table
    // without columns and into one with the program's columns and order.
    for (const char* folder : {"fuzz-regressions", "cases"}) {
        const QDir dir(TableDataPath(folder));
        const QStringList files = dir.entryList(QDir::Files);
        EXPECT_FALSE(files.isEmpty()) << folder;
        for (const QString& name : files) {
            for (const bool program : {false, true}) {
                SCOPED_TRACE(name.toStdString() + (program ? " into the program table" : " into a bare table"));
                TMemTable table;
                if (program) {
                    OpenProgramTable(table);
                    table.SetSortOrder({"DATE", "TIME"}, true, true);
                }
                EXPECT_TRUE(IsReadMessage(ReadFailure(table, ReadBytes(dir.filePath(name)))));
                EXPECT_TRUE(table.IsOpen());
                // Whatever was read can be written and read again.
                TMemTable again;
                EXPECT_EQ(ReadFailure(again, table.DefaultFormat().EncodeTable(table)), "");
                EXPECT_EQ(again.RecordCount(), table.RecordCount());
            }
        }
    }
}

// A second read of the same bytes must leave each column exactly as a first read does. Here that
// includes clearing the display format set in between.
TEST(ReadTable, RereadingATablesOwnFileLeavesItsColumnsAsAFirstReadMakesThem) {
    const QByteArray bytes = ProgramTableBytes(3);
    TMemTable fresh;
    fresh.DefaultFormat().ReadTable(fresh, bytes);
    TMemTable table;
    table.DefaultFormat().ReadTable(table, bytes);
    table.SetDisplayFormat(2, "###,##0.00");
    table.DefaultFormat().ReadTable(table, bytes);
    ASSERT_EQ(table.FieldCount(), fresh.FieldCount());
    for (int i = 0; i < fresh.FieldCount(); ++i) {
        const TFieldDef& a = fresh.Field(i);
        const TFieldDef& b = table.Field(i);
        EXPECT_EQ(std::tie(b.Name, b.Type, b.Size, b.Required, b.DisplayLabel, b.EditMask, b.DisplayWidth, b.ReadOnly,
                           b.Kind, b.DefaultExpression, b.DisplayFormat),
                  std::tie(a.Name, a.Type, a.Size, a.Required, a.DisplayLabel, a.EditMask, a.DisplayWidth, a.ReadOnly,
                           a.Kind, a.DefaultExpression, a.DisplayFormat))
            << i;
    }
    EXPECT_EQ(table.Field(2).DisplayFormat, "") << "files hold no display formats";

    // A column that differs in one property takes the file's.
    table.SetDisplayWidth(4, 12);
    table.DefaultFormat().ReadTable(table, bytes);
    EXPECT_EQ(table.Field(4).DisplayWidth, 10);
    EXPECT_EQ(table.DefaultFormat().EncodeTable(table), bytes);
}

// The same table reads two full rows, then three empty rows, then the full rows again. Each empty
// cell and each value must come from its own entry, not from what the previous read left in that
// row.
TEST(ReadTable, EveryValueOfARowComesFromItsOwnEntry) {
    // Rows are read into the memory of the rows read before; nothing of those may show through.
    TMemTable written;
    written.AddField({.Name = "NOTE", .Type = TFieldType::Memo});
    written.AddField({.Name = "PRICE", .Type = TFieldType::Float});
    written.Open();
    for (const char* note : {"a note longer than a cell", "ab"}) {
        written.Append();
        written.SetValue(0, QString(note));
        written.SetValue(1, 1.5);
        written.Post();
    }
    const QByteArray full = written.DefaultFormat().EncodeTable(written);
    TFileBuilder blank = TFileBuilder()
                             .Signature()
                             .Int(251)
                             .Begin()
                             .Column(251, "NOTE", "Memo")
                             .Column(251, "PRICE", "Float")
                             .End()
                             .Begin()
                             .End()
                             .Begin();
    // Each row has status 0 and both flags true, so no values follow.
    for (int row = 0; row < 3; ++row) {
        blank.Begin().Int(0).Bool(true).Bool(true).End();
    }
    blank.End();

    TMemTable table;
    for (const QByteArray& bytes : {full, blank.Bytes(), full}) {
        table.DefaultFormat().ReadTable(table, bytes);
        const bool empty = bytes.size() == blank.Bytes().size();
        ASSERT_EQ(table.RecordCount(), empty ? 3 : 2);
        for (int row = 0; row < table.RecordCount(); ++row) {
            // An empty cell is alternative 0 of TFieldValue; the notes read back as alternative 4.
            EXPECT_EQ(table.RowValue(row, 0).index(), empty ? 0u : 4u) << row;
            EXPECT_EQ(table.RowValue(row, 1), empty ? TFieldValue{} : TFieldValue(1.5)) << row;
        }
    }
    EXPECT_EQ(table.RowValue(0, 0), TFieldValue(QString("a note longer than a cell")));

    // A row cut off after its long text is dropped, and its text with it.
    const qsizetype cut = full.indexOf("a note longer than a cell") + 27;
    EXPECT_EQ(ReadFailure(table, full.left(cut)), "Stream read error");
    EXPECT_EQ(table.RecordCount(), 0);
}

// Each encoding is an 8-byte little-endian significand then a 2-byte sign and exponent. The
// expected double comes from DoubleFromExtended. Comparing bit patterns via bit_cast lets NaN
// match itself and tells the zeros apart.
TEST(ReadTable, NumbersKeptAsTheFileStoresThemAreTheDoublesTheyRoundTo) {
    // A table keeps a file's numbers as the doubles they round to: what it gives, orders by and writes are those
    // doubles, also for encodings no double comes from.
    const std::vector<std::pair<std::uint64_t, int>> encodings{
        {0x8000000000000C00ull, 0x3FFF},        // a tie, which rounds up to the even neighbour
        {0x4000000000000000ull, 0x3FFF},        // an unnormal, which the x87 refuses: NaN
        {0x00000000FFFFFFFFull, 0x0000},        // an extended denormal, far below the doubles: 0
        {0x8000000000000000ull, 0x3FFF + 1024}, // beyond the doubles: infinity
        {0xA000000000000000ull, 0xC000},        // -2.5
    };
    const auto header = [] {
        return TFileBuilder().Signature().Int(251).Begin().Column(251, "PRICE", "Float").End().Begin().End().Begin();
    };
    TFileBuilder file = header();
    TFileBuilder rewritten = header();
    std::vector<double> doubles;
    for (const auto& [significand, signAndExponent] : encodings) {
        QByteArray bytes(10, '\0');
        qToLittleEndian(significand, bytes.data());
        qToLittleEndian(static_cast<quint16>(signAndExponent), bytes.data() + 8);
        doubles.push_back(DoubleFromExtended(bytes.constData()));
        // The raw ten bytes go in behind the extended tag, so the reader sees the encoding exactly
        // as listed.
        file.Begin().Int(0).Bool(false).Raw({tagExtended}).Raw(bytes).End();
        // The rewritten file holds each rounded double encoded the normal way. The table must
        // write that, not the file's original bytes.
        rewritten.Begin().Int(0).Bool(false).Extended(doubles.back()).End();
    }
    TMemTable table;
    table.DefaultFormat().ReadTable(table, file.End().Bytes());
    ASSERT_EQ(table.RecordCount(), static_cast<int>(doubles.size()));
    for (int row = 0; row < table.RecordCount(); ++row) {
        const TFieldValue value = table.RowValue(row, 0);
        ASSERT_TRUE(std::holds_alternative<double>(value)) << row;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(value)), std::bit_cast<std::uint64_t>(doubles[row]))
            << row;
    }
    EXPECT_EQ(table.DefaultFormat().EncodeTable(table), rewritten.End().Bytes());

    // QString::number prints each sorted double. The tie rounds to 1 and the denormal to 0, which
    // places them between -2.5 and infinity.
    table.SetSortOrder({"PRICE"}, false, true);
    QStringList order;
    for (int row = 0; row < table.RecordCount(); ++row) {
        order << QString::number(std::get<double>(table.RowValue(row, 0)));
    }
    EXPECT_EQ(order, QStringList({"-2.5", "0", "1", "inf", "nan"})) << "NaN sorts after every number";
}

// 40000 does not fit a SmallInt's 16 bits. The read keeps it whole as a 64-bit integer.
TEST(ReadTable, AFilesIntegersAreKeptAsTheFileGivesThem) {
    // An edit keeps a SmallInt within 16 bits; a file's integer is kept whole, and written back as it came.
    const QByteArray file = TFileBuilder()
                                .Signature()
                                .Int(251)
                                .Begin()
                                .Column(251, "N", "SmallInt")
                                .End()
                                .Begin()
                                .End()
                                .Begin()
                                .Begin()
                                .Int(0)
                                .Bool(false)
                                .Int(40000)
                                .End()
                                .End()
                                .Bytes();
    TMemTable table;
    EXPECT_EQ(ReadFailure(table, file), "");
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.RowValue(0, 0), TFieldValue(qint64{40000}));
    // The file's last 11 bytes take in the stored integer and the closing markers, so the value is
    // written back in the same form.
    EXPECT_TRUE(table.DefaultFormat().EncodeTable(table).endsWith(file.right(11)));
}

// Lookups are case-sensitive and exact, so "float" and "FLOAT" fail where "Float" would not, and
// the empty name fails too.
TEST(ReadTable, TypeNamesAreExact) {
    // A file names a column's type exactly; a table holds no other type, and a file naming one fails to read (see
    // the cases fail-type-guid, fail-type-variant and fail-type-lower-case).
    TFieldType type{};
    EXPECT_TRUE(FieldTypeFromName("FMTBcdField", type));
    EXPECT_EQ(type, TFieldType::FMTBcd);
    EXPECT_TRUE(FieldTypeFromName("dBaseOle", type));
    for (const char* refused : {"float", "FLOAT", "Guid", "Variant", "WideString", "Unknown", ""}) {
        EXPECT_FALSE(FieldTypeFromName(refused, type)) << refused;
    }
    EXPECT_EQ(FieldTypeName(TFieldType::Date), "Date");
}

TEST(ReadTableFile, MissingFileCannotBeOpened) {
    QTemporaryDir folder;
    const QString path = folder.filePath("GBPJPY.kvt");
    TMemTable table;
    try {
        table.DefaultFormat().ReadTableFile(table, path);
        FAIL() << "no failure";
    } catch (const TFailure& failure) {
        // The message carries the absolute path in quotes, followed by the reason the system gave.
        const QString prefix = QString("Cannot open file \"%1\". ").arg(QFileInfo(path).absoluteFilePath());
        EXPECT_TRUE(failure.Message().startsWith(prefix)) << failure.what();
        EXPECT_GT(failure.Message().size(), prefix.size()) << "the system's reason follows";
    }
}

// --- Failing writes

// Takes the first Limit bytes, then refuses.
class TFailingDevice : public QIODevice {
public:
    explicit TFailingDevice(qint64 limit) : FLimit(limit) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QByteArray Data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        // Accepts only what fits under the limit; a write that crosses it is taken in part. Every
        // later call finds no room and returns -1, which QIODevice reports as a failed write.
        const qint64 taken = std::min(length, FLimit - Data.size());
        if (taken <= 0) {
            return -1;
        }
        Data.append(data, taken);
        return taken;
    }

private:
    qint64 FLimit;
};

TEST(WriteTable, ADeviceThatFailsAfterNBytesGivesStreamWriteError) {
    TMemTable table;
    table.DefaultFormat().ReadTable(table, ProgramTableBytes(128));
    const QByteArray whole = table.DefaultFormat().EncodeTable(table);
    // The limits run from refusing the very first byte to refusing only the last. Each time, the
    // device must hold exactly the first limit bytes of the full encoding, so nothing is skipped
    // or written twice before the failure.
    for (const qint64 limit : {qint64{0}, qint64{100}, qint64{16384}, qint64{16385}, whole.size() - 1}) {
        TFailingDevice device(limit);
        // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the
        // TFailure.
        EXPECT_THROW(
            {
                try {
                    table.DefaultFormat().WriteTable(table, device);
                } catch (const TFailure& failure) {
                    EXPECT_EQ(failure.Message(), "Stream write error");
                    throw;
                }
            },
            TFailure)
            << limit;
        EXPECT_EQ(device.Data, whole.left(limit));
    }
    // A device with exactly enough room takes the whole file. The earlier failed writes leave the
    // table's 128 rows untouched.
    TFailingDevice roomy(whole.size());
    table.DefaultFormat().WriteTable(table, roomy);
    EXPECT_EQ(roomy.Data, whole);
    EXPECT_EQ(table.RecordCount(), 128);
}

TEST(WriteTableFile, CannotCreateInAMissingFolder) {
    QTemporaryDir folder;
    // The folder "missing" does not exist inside the temporary directory, so the file cannot be
    // created.
    const QString path = folder.filePath("missing/EURUSD.kvt");
    TMemTable table;
    OpenProgramTable(table);
    try {
        table.DefaultFormat().WriteTableFile(table, path);
        FAIL() << "no failure";
    } catch (const TFailure& failure) {
        const QString prefix = QString("Cannot create file \"%1\". ").arg(QFileInfo(path).absoluteFilePath());
        EXPECT_TRUE(failure.Message().startsWith(prefix)) << failure.what();
    }
    // A failed create leaves no file behind at the target path.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(WriteTableFile, AFailedWriteLeavesTheOldFileIntact) {
    QTemporaryDir folder;
    const QString path = folder.filePath("EURUSD.kvt");
    TMemTable table;
    OpenProgramTable(table);
    PostProgramRow(table, Day, "0930");
    table.DefaultFormat().WriteTableFile(table, path);
    const QByteArray old = ReadBytes(path);
    // One program row gives 607 + 167 = 774 bytes.
    ASSERT_EQ(old.size(), 607 + 167);

    table.DefaultFormat().ReadTable(table, ProgramTableBytes(128));
    try {
        // The limit object stays alive only inside this try block. While it does, the 21983-byte
        // write of 128 rows fails with a write error.
        TFileSizeLimit limit(4096);
        table.DefaultFormat().WriteTableFile(table, path);
        FAIL() << "no failure";
    } catch (const TFailure& failure) {
        EXPECT_EQ(failure.Message(), "Stream write error");
    }
    // The old 774 bytes must still be there, and the folder must hold no file but the target, so
    // the failed write touched neither.
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"EURUSD.kvt"})) << "no temporary file left";
    EXPECT_EQ(table.RecordCount(), 128);

    // With the limit gone, the same write succeeds and replaces the file with 607 + 128 * 167
    // bytes.
    table.DefaultFormat().WriteTableFile(table, path);
    EXPECT_EQ(ReadBytes(path).size(), 21983) << "the next write replaces the file";
}

} // namespace

// The data module's store rules with real data files in a program folder of the test's own.

#include "CoreTestSupport.h"
#include "DataModuleSupport.h"
#include "TBinaryStreamFormat.h"
#include "TSignalRec.h"
#include "TestFiles.h"
#include "uDM.h"
#include "uForexAPI.h"

#include "TFileSizeLimit.h"
#include "uSignalColumns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Overload found by googletest when it prints a QString in a failure message, so mismatched texts
// show as quoted readable text.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using TEngine = TProgramFolder::TEngine;

// Byte size of a data file with no rows. Every file size checked below is this plus RowSize per
// row: 607 + 128 × 167 = 21983 for a full table of 128 rows.
constexpr qsizetype EmptyFileSize = 607;
constexpr qsizetype RowSize = 167;

// A data module in a program folder without the engine (decimals fall back), and the EUR/USD data file there.
class DataModule : public testing::Test {
protected:
    // The module owns the returned table. A second call stands for reopening: it reads the data
    // file again, so its keys show what a store actually wrote.
    TMemTable* Open() { return Dm.OpenCurrencyTable(QStringLiteral("EUR/USD")); }

    // Places one row per age (days before today), all at time, without writing the file.
    void Fill(TMemTable& table, const std::vector<int>& ages, const char* time = "1200") {
        for (const int age : ages) {
            PlaceRecord(table, Record(Today - age, time), Today);
        }
    }

    // Members initialize in declaration order, so the program folder exists before the module is
    // made and before DataFile asks it for a path.
    TProgramFolder Folder{TEngine::Missing};
    Tdm Dm;
    // Taken once, so every row and every expected key in a test use the same day even if the clock
    // passes midnight during the run.
    const int Today = LocalDayNumber();
    const QString DataFile = Folder.FilePath(QStringLiteral("EURUSD.kvt"));
};

// Consecutive ages from first on. For example, Ages(0, 128) is 0…127: one row per day back from
// today, a full table of 128 rows.
std::vector<int> Ages(int first, int count) {
    std::vector<int> ages(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ages[static_cast<std::size_t>(i)] = first + i;
    }
    return ages;
}

TEST_F(DataModule, OpeningWithoutAFileCreatesNoneAndTheFirstStoreDoes) {
    TMemTable* table = Open();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->parent(), &Dm);
    EXPECT_TRUE(table->IsOpen());
    EXPECT_EQ(table->RecordCount(), 0);
    // An empty table has no current row, so RecNo is -1 rather than 0 or 1.
    EXPECT_EQ(table->RecNo(), -1);
    EXPECT_EQ(table->PersistentFile, DataFile);
    EXPECT_FALSE(QFileInfo::exists(DataFile));

    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today, "0930")));
    // The first store writes the whole file: the empty size plus one row, 607 + 167 = 774 bytes.
    EXPECT_EQ(ReadBytes(DataFile).size(), EmptyFileSize + RowSize);
    const TMemTable* reopened = Open();
    EXPECT_EQ(Keys(*reopened), std::vector{Key(Today, "0930")});
    EXPECT_EQ(Prices(*reopened, 0), PricesFrom(1.0));
    EXPECT_TRUE(Folder.Errors.isEmpty());
}

TEST_F(DataModule, CurrencyFilePathKeepsLettersDigitsAndUnderscoresInTheirCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"EUR/USD", "EURUSD.kvt"},
        {"eur/usd", "eurusd.kvt"},
        {"GBP/JPY", "GBPJPY.kvt"},
        {"a_b-1 2.x/", "a_b12x.kvt"},
    };
    for (const auto& [pair, file] : cases) {
        // Characters other than letters, digits and underscores are dropped and case is kept. In
        // "a_b-1 2.x/", the '-', ' ', '.' and '/' go, leaving "a_b12x".
        EXPECT_EQ(CurrencyFilePath(QString::fromLatin1(pair)), Folder.Path() + u'/' + QString::fromLatin1(file))
            << pair;
    }
}

TEST_F(DataModule, StoringTheSameDayAndTimeReplacesThePricesAlsoInAFullTable) {
    TMemTable* table = Open();
    Fill(*table, Ages(0, 128));
    const std::vector<std::string> before = Keys(*table);

    // The oldest row: the one a prune would take.
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today - 127, "1200", 500.0)));
    // The same keys in the same order mean the match replaced the row in place: nothing was pruned
    // and no duplicate was added.
    EXPECT_EQ(Keys(*table), before);
    // Rows order newest first and RecNo counts from 1, so the oldest of 128 rows is row 128 and
    // stays current after its prices change.
    EXPECT_EQ(table->RecNo(), 128);
    EXPECT_EQ(Prices(*table, 127), PricesFrom(500.0));
    EXPECT_EQ(Prices(*table, 126), PricesFrom(1.0));
    // Still 128 rows in the file: 607 + 128 × 167 = 21983.
    EXPECT_EQ(ReadBytes(DataFile).size(), 21983);
    EXPECT_TRUE(Folder.Errors.isEmpty());
}

// Each case starts with 128 rows at 1200 and stores one more at 1300. Exactly the row of GoneAge
// must disappear, from both memory and file.
TEST(DataModulePrune, AStoreIntoAFullTableDeletesOneRow) {
    struct TCase {
        const char* Name;
        std::vector<int> Ages; // of the 128 rows at 1200, in days before today
        int NewAge;            // of the stored row, at 1300
        int GoneAge;           // of the deleted row
        bool NewRowGoes;       // the prune takes the stored row itself
    };
    // Ages 0…125 plus two older rows, so only a and b decide which row before the cutoff is taken.
    auto withOldRows = [](int a, int b) {
        std::vector<int> ages = Ages(0, 126);
        ages.push_back(a);
        ages.push_back(b);
        return ages;
    };
    const TCase cases[] = {
        {"all recent: the oldest goes", Ages(0, 128), 0, 127, false},
        {"older than all: the stored row goes", Ages(0, 128), 200, 200, true},
        {"the newest row before the cutoff goes, not the oldest", withOldRows(7000, 8000), 0, 7000, false},
        {"a row on the cutoff day counts as newer", withOldRows(6584, 6585), 0, 6585, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramFolder folder(TEngine::Missing);
        Tdm dm;
        const int today = LocalDayNumber();
        TMemTable* table = dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
        for (const int age : c.Ages) {
            PlaceRecord(*table, Record(today - age, "1200"), today);
        }
        // Builds the expected set: the 128 placed keys, plus the new key, minus the one key the
        // case says goes. When NewRowGoes, that key carries the stored row's time, 1300.
        std::vector<std::string> expected = Keys(*table);
        ASSERT_EQ(expected.size(), 128u);
        expected.push_back(Key(today - c.NewAge, "1300"));
        const auto gone =
            std::find(expected.begin(), expected.end(), Key(today - c.GoneAge, c.NewRowGoes ? "1300" : "1200"));
        ASSERT_NE(gone, expected.end());
        expected.erase(gone);

        ASSERT_TRUE(dm.StoreRecord(*table, Record(today - c.NewAge, "1300")));
        EXPECT_TRUE(folder.Errors.isEmpty());
        std::vector<std::string> keys = Keys(*table);
        // Table order is kept before sorting, to compare it with the order the reopened file
        // gives.
        const std::vector<std::string> inOrder = keys;
        // Both sides are sorted so the check is on which keys remain, not on their order.
        std::sort(keys.begin(), keys.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        if (c.NewRowGoes) {
            // When the stored row itself is pruned, the current row falls on the last of the 128
            // remaining rows.
            EXPECT_EQ(table->RecNo(), 128) << "the new last row is current";
        } else {
            EXPECT_EQ(CurrentKey(*table), Key(today - c.NewAge, "1300")) << "the stored row is current";
        }
        // Still 128 rows, 21983 bytes: the prune kept the file at the full size.
        EXPECT_EQ(ReadBytes(table->PersistentFile).size(), 21983);
        EXPECT_EQ(Keys(*dm.OpenCurrencyTable(QStringLiteral("EUR/USD"))), inOrder) << "the file holds the table";
    }
}

TEST_F(DataModule, ADayZeroRowReadsBackEmptyAndItsFailedUpdateLeavesTheTableUsable) {
    TMemTable* table = Open();
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(0, "0930")));
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today, "1000")));
    // In memory, day 0 is a number and sorts as the oldest, after today.
    EXPECT_EQ(Keys(*table), (std::vector{Key(Today, "1000"), Key(0, "0930")}));

    TMemTable* reopened = Open();
    // Read back from the file, the day-0 date is empty; its key shows "-" and it sorts ahead of
    // every dated row.
    EXPECT_EQ(Keys(*reopened), (std::vector<std::string>{"-/0930", Key(Today, "1000")})) << "empty sorts first";
    ASSERT_EQ(reopened->RecNo(), 1);
    // Preset to -1 so the check below proves the read wrote the date, as 0.0.
    TSignalRec read = Record(-1, "x");
    ASSERT_TRUE(Dm.ReadCurrentRecord(*reopened, read, QStringLiteral("EUR/USD")));
    EXPECT_EQ(read.Date, 0.0);

    const QByteArray file = ReadBytes(DataFile);
    // The reopened row has an empty date, so posting the update fails on the DATE rule. The file
    // bytes and the prices in memory must stay as they were.
    EXPECT_FALSE(Dm.UpdateCurrentRecord(*reopened, Record(0, "0930", 9.0)));
    EXPECT_EQ(Folder.Errors, QStringList{QStringLiteral("TALVERO error! Field 'DATE' must have a value")});
    EXPECT_EQ(ReadBytes(DataFile), file);
    EXPECT_EQ(Prices(*reopened, 0), PricesFrom(1.0));

    // Nothing of the failed update is left pending: the next store posts its own row only.
    Folder.Errors.clear();
    // Browse state means no edit from the failed update is still open for the next store to post.
    EXPECT_EQ(reopened->State(), TTableState::Browse);
    ASSERT_TRUE(Dm.StoreRecord(*reopened, Record(Today, "1100")));
    EXPECT_TRUE(Folder.Errors.isEmpty());
    // The new row takes its place by the table order: after the empty-date row, and before the
    // earlier time of the same day.
    EXPECT_EQ(Keys(*reopened), (std::vector<std::string>{"-/0930", Key(Today, "1100"), Key(Today, "1000")}));
}

TEST_F(DataModule, AStoreThatCannotPostLeavesNoPendingRowForTheNextDelete) {
    TMemTable* table = Open();
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today, "0930")));
    // An empty time fails the TIME rule. The row count staying at 1 shows the failed row is not
    // kept.
    EXPECT_FALSE(Dm.StoreRecord(*table, Record(Today, "")));
    EXPECT_EQ(Folder.Errors, QStringList{QStringLiteral("TALVERO error! Field 'TIME' must have a value")});
    EXPECT_EQ(table->RecordCount(), 1);

    // Had the failed row stayed pending, this delete would have removed only that row. The count
    // of 0 and the empty file size show it removed the stored one.
    ASSERT_TRUE(Dm.DeleteCurrentRecord(*table));
    EXPECT_EQ(table->RecordCount(), 0) << "the delete took the row, not just the unposted one";
    EXPECT_EQ(ReadBytes(DataFile).size(), EmptyFileSize);
}

TEST_F(DataModule, UpdateChangesOnlyThePricesOfTheCurrentRow) {
    TMemTable* table = Open();
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today - 1, "0930", 1.0)));
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today, "1000", 20.0)));
    // Newest first, so row 2 is the older store, Today - 1 at 0930.
    table->SetRecNo(2);

    // The record's day and time differ from the row's. Only its prices are taken; the row keeps
    // its key and its place.
    ASSERT_TRUE(Dm.UpdateCurrentRecord(*table, Record(Today - 5, "2359", 70.0)));
    const std::vector<std::string> keys{Key(Today, "1000"), Key(Today - 1, "0930")};
    EXPECT_EQ(Keys(*table), keys);
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(Prices(*table, 1), PricesFrom(70.0));
    EXPECT_EQ(Prices(*table, 0), PricesFrom(20.0));

    const TMemTable* reopened = Open();
    EXPECT_EQ(Keys(*reopened), keys);
    EXPECT_EQ(Prices(*reopened, 1), PricesFrom(70.0));
    EXPECT_TRUE(Folder.Errors.isEmpty());
}

TEST_F(DataModule, DeleteMovesToTheNextOlderRowAndEmptiesTheFile) {
    TMemTable* table = Open();
    // Stored oldest first, while the table orders them newest first: Today, -1, -2, -3.
    for (const int age : {3, 2, 1, 0}) {
        ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today - age, "1200")));
    }

    // Row 2 is Today - 1. After the delete, Today - 2 moves up into position 2 and becomes
    // current.
    table->SetRecNo(2);
    ASSERT_TRUE(Dm.DeleteCurrentRecord(*table));
    EXPECT_EQ(Keys(*table), (std::vector{Key(Today, "1200"), Key(Today - 2, "1200"), Key(Today - 3, "1200")}));
    EXPECT_EQ(CurrentKey(*table), Key(Today - 2, "1200")) << "the next older row";

    // Deleting the last row (Today - 3) leaves no older row, so the new last row becomes current.
    table->Last();
    ASSERT_TRUE(Dm.DeleteCurrentRecord(*table));
    EXPECT_EQ(CurrentKey(*table), Key(Today - 2, "1200")) << "the new last row";

    table->First();
    ASSERT_TRUE(Dm.DeleteCurrentRecord(*table));
    ASSERT_TRUE(Dm.DeleteCurrentRecord(*table));
    EXPECT_EQ(table->RecordCount(), 0);
    // Once the table is empty it has no current row again, and the file shrinks back to its empty
    // size.
    EXPECT_EQ(table->RecNo(), -1);
    EXPECT_EQ(ReadBytes(DataFile).size(), EmptyFileSize);
    EXPECT_EQ(Open()->RecordCount(), 0);
    EXPECT_TRUE(Folder.Errors.isEmpty());

    // A delete on an empty table fails with a reported error and writes nothing.
    EXPECT_FALSE(Dm.DeleteCurrentRecord(*table));
    EXPECT_EQ(Folder.Errors,
              QStringList{QStringLiteral("TALVERO error! Cannot perform this operation on an empty dataset")});
    EXPECT_EQ(ReadBytes(DataFile).size(), EmptyFileSize);
}

TEST_F(DataModule, PricesGoToTheirColumnsAndReadFillsEveryFieldOfTheRecord) {
    TMemTable* table = Open();
    const TSignalRec stored = Record(Today - 3, "0930", 1.25);
    ASSERT_TRUE(Dm.StoreRecord(*table, stored));
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today, "1000")));
    // Newest first, so row 2 is the stored record of Today - 3.
    table->SetRecNo(2);
    // Each column names its field of the record through the pointer to member column.Number, so
    // every price is checked against the column it belongs in.
    for (const TSignalColumn& column : SignalPriceColumns) {
        EXPECT_EQ(table->Value(QString::fromLatin1(column.Name)), TFieldValue(stored.*column.Number)) << column.Name;
    }

    TSignalRec r;
    // Every byte is preset to 0xAB, so the padding checks below show which bytes the read leaves
    // alone.
    std::memset(&r, 0xAB, sizeof r);
    ASSERT_TRUE(Dm.ReadCurrentRecord(*table, r, QStringLiteral("GBP/CHF-LONG")));
    EXPECT_EQ(ShortText(r.Currency), "GBP/CHF-") << "the first 8 characters of the name given";
    EXPECT_EQ(r.Date, Today - 3);
    EXPECT_EQ(ShortText(r.Time), "0930");
    for (const TSignalColumn& column : SignalPriceColumns) {
        EXPECT_EQ(r.*column.Number, stored.*column.Number) << column.Name;
    }
    EXPECT_TRUE(std::all_of(std::begin(r.Pad1), std::end(r.Pad1), [](std::uint8_t b) { return b == 0xAB; }));
    EXPECT_TRUE(std::all_of(std::begin(r.Pad2), std::end(r.Pad2), [](std::uint8_t b) { return b == 0xAB; }));
    EXPECT_EQ(table->RecNo(), 2);

    // A 7-character name read after the 8-character one comes back whole, without the tail of the
    // earlier name.
    ASSERT_TRUE(Dm.ReadCurrentRecord(*table, r, QStringLiteral("GBP/CHF")));
    EXPECT_EQ(ShortText(r.Currency), "GBP/CHF");
}

TEST_F(DataModule, TimesOrderAsTextWithinADayAndKeepFourCharacters) {
    TMemTable* table = Open();
    // "123456" keeps its first four characters, "1234". Times compare as text, descending: "930" >
    // "1234" > "1015" > "0930", because '9' > '1' > '0'.
    for (const char* time : {"1015", "0930", "930", "123456"}) {
        ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today, time)));
    }
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today - 1, "2359")));
    const std::vector<std::string> keys{Key(Today, "930"), Key(Today, "1234"), Key(Today, "1015"), Key(Today, "0930"),
                                        Key(Today - 1, "2359")};
    EXPECT_EQ(Keys(*table), keys);

    // A longer time is matched by what is stored of it.
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today, "123499", 40.0)));
    EXPECT_EQ(Keys(*table), keys);
    EXPECT_EQ(Prices(*table, 1), PricesFrom(40.0));

    TMemTable* reopened = Open();
    EXPECT_EQ(Keys(*reopened), keys);
    reopened->SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Row index 3 is "0930". The time edit mask shows it as "09:30".
    EXPECT_EQ(reopened->RowDisplayText(3, reopened->FieldIndex(ColumnName(TSignalColumnId::Time))),
              QStringLiteral("09:30"));
    EXPECT_TRUE(Folder.Errors.isEmpty());
}

TEST(DataModuleFormats, PricesAreShownWithThePairsDecimals) {
    struct TCase {
        TEngine Engine;
        const char* Pair;
        int Decimals;
        const char* Format;
        const char* Shown; // 1234.5 in CURRENT, en_US
    };
    // With the engine, the pair's decimals come from it. Without it, JPY pairs fall back to 2 and
    // others to 4. An engine without exports gives 0 and no format, so 1234.5 is shown
    // unformatted.
    const TCase cases[] = {
        {TEngine::Present, "USD/JPY", 2, "###,##0.00", "1,234.50"},
        {TEngine::Present, "EUR/USD", 4, "###,##0.0000", "1,234.5000"},
        {TEngine::Missing, "USD/JPY", 2, "###,##0.00", "1,234.50"},
        {TEngine::Missing, "GBP/CHF", 4, "###,##0.0000", "1,234.5000"},
        {TEngine::WithoutExports, "EUR/USD", 0, "", "1234.5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Pair) + " engine " + std::to_string(static_cast<int>(c.Engine)));
        TProgramFolder folder(c.Engine);
        Tdm dm;
        TMemTable* table = dm.OpenCurrencyTable(QString::fromLatin1(c.Pair));
        // The table's Tag carries the decimals the columns were formatted with.
        EXPECT_EQ(table->Tag, c.Decimals);
        for (int i = 0; i < table->FieldCount(); ++i) {
            const TFieldDef& field = table->Field(i);
            // The first two fields are date and time. Every field from index 2 on is a price and
            // takes the format.
            const bool price = i >= 2;
            EXPECT_EQ(field.DisplayFormat, price ? QString::fromLatin1(c.Format) : QString())
                << field.Name.toStdString();
            // Only the time field has an edit mask.
            EXPECT_EQ(field.EditMask,
                      field.Name == ColumnName(TSignalColumnId::Time) ? QStringLiteral("!90:00;0; ") : QString());
        }
        TSignalRec rec = Record(40000, "0930");
        rec.Current = 1234.5;
        ASSERT_TRUE(dm.StoreRecord(*table, rec));
        table->SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(table->DisplayText(table->FieldIndex(ColumnName(TSignalColumnId::Current))),
                  QString::fromLatin1(c.Shown));
        EXPECT_TRUE(folder.Errors.isEmpty());
    }
}

TEST_F(DataModule, AFileThatFailsToReadOpensWithItsRowsAsReadAndTheNextStoreRewritesIt) {
    {
        // Rows out of order, as only a table without its order writes them.
        TMemTable writer;
        // This table has columns and a mask but no sort order, so the file holds the rows as
        // placed: ages 2, 0, 1.
        DefineSignalColumns(writer);
        writer.SetEditMask(writer.FieldIndex(ColumnName(TSignalColumnId::Time)), QString::fromLatin1(TimeEditMask));
        writer.Open();
        for (const int age : {2, 0, 1}) {
            PlaceRecord(writer, Record(Today - age, "1200"), Today);
        }
        writer.DefaultFormat().WriteTableFile(writer, DataFile);
    }
    const QByteArray whole = ReadBytes(DataFile);
    // Three rows: 607 + 3 × 167 = 1108 bytes.
    ASSERT_EQ(whole.size(), EmptyFileSize + 3 * RowSize);
    // The last row is 167 bytes, so dropping 100 bytes leaves it partial while the first two rows
    // stay whole.
    const QByteArray damaged = whole.left(whole.size() - 100); // cut inside the third row
    WriteBytes(DataFile, damaged);

    // The read fails partway. The table keeps the two whole rows in file order, with no sort order
    // and no price display format.
    TMemTable* table = Open();
    EXPECT_EQ(Folder.Errors, QStringList{QStringLiteral("TALVERO error! Stream read error")});
    EXPECT_EQ(Keys(*table), (std::vector{Key(Today - 2, "1200"), Key(Today, "1200")})) << "in the order read";
    EXPECT_FALSE(table->HasSortOrder());
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_TRUE(table->Field(table->FieldIndex(ColumnName(TSignalColumnId::Current))).DisplayFormat.isEmpty());

    // The file's bytes are kept before the first rewrite; the user is told where.
    Folder.Errors.clear();
    // The rewrite holds the two rows read plus the new one, 1108 bytes again. Read back, they come
    // in the sorted order.
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today - 3, "1200")));
    EXPECT_EQ(ReadBytes(DataFile).size(), EmptyFileSize + 3 * RowSize);
    EXPECT_EQ(Keys(*Open()), (std::vector{Key(Today, "1200"), Key(Today - 2, "1200"), Key(Today - 3, "1200")}));
    const QString copy = DataFile + QStringLiteral(".bak");
    EXPECT_EQ(ReadBytes(copy), damaged);
    EXPECT_EQ(Folder.Errors, QStringList{QStringLiteral("The data file \"%1\" could not be read whole; "
                                                        "a copy of it as it was is kept as \"%2\".")
                                             .arg(DataFile, copy)});

    // Once kept, the file counts as read: later rewrites keep no more copies.
    Folder.Errors.clear();
    ASSERT_TRUE(Dm.StoreRecord(*table, Record(Today - 4, "1200")));
    EXPECT_TRUE(Folder.Errors.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".1")));
}

TEST_F(DataModule, AFolderInTheDataFilesPlaceFailsTheStoreAndTheRowStays) {
    // Creates a directory at the data file's own path.
    ASSERT_TRUE(QDir().mkpath(DataFile));
    TMemTable* table = Open();
    // A directory there is treated like a missing file: no error, and the table gets its usual
    // sort order.
    EXPECT_TRUE(Folder.Errors.isEmpty()) << "a folder is no data file to read";
    EXPECT_TRUE(table->HasSortOrder());

    // The store cannot create the file. The row still stays in memory as the current row, and the
    // directory is left in place.
    EXPECT_FALSE(Dm.StoreRecord(*table, Record(Today, "0930")));
    ASSERT_EQ(Folder.Errors.size(), 1);
    const QString prefix = QStringLiteral("TALVERO error! Cannot create file \"%1\". ").arg(DataFile);
    EXPECT_TRUE(Folder.Errors[0].startsWith(prefix)) << Folder.Errors[0].toStdString();
    EXPECT_EQ(Keys(*table), std::vector{Key(Today, "0930")});
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_TRUE(QFileInfo(DataFile).isDir());
}

// Stores into a table of rows rows whose file is then refused beyond limit bytes, and checks that the store
// fails, the old file stays and the next successful write catches up.
void ExpectFailedWriteKeepsTheOldFile(int rows, rlim_t limit) {
    TProgramFolder folder(TEngine::Missing);
    Tdm dm;
    const int today = LocalDayNumber();
    TMemTable* table = dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
    // Ages 1 … rows-2 place rows-2 rows. The store below adds one, so the file holds rows-1 rows.
    // The next store brings the table to exactly rows rows, 128 at most, so no prune is involved.
    for (int age = 1; age < rows - 1; ++age) {
        PlaceRecord(*table, Record(today - age, "1200"), today);
    }
    ASSERT_TRUE(dm.StoreRecord(*table, Record(today, "0900")));
    const QByteArray old = ReadBytes(table->PersistentFile);
    ASSERT_EQ(old.size(), EmptyFileSize + (rows - 1) * RowSize);

    {
        // The limit holds only within this block, so the update after it can write the whole file
        // again.
        TFileSizeLimit sizeLimit(limit);
        EXPECT_FALSE(dm.StoreRecord(*table, Record(today, "1000")));
    }
    EXPECT_EQ(folder.Errors, QStringList{QStringLiteral("TALVERO error! Stream write error")});
    EXPECT_EQ(ReadBytes(table->PersistentFile), old);
    // Only the data file and its lock file remain: the failed write left no other file.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("EURUSD.kvt"), QStringLiteral("EURUSD.kvt.lock")}))
        << "no temporary file is left";
    EXPECT_EQ(table->RecordCount(), rows);
    EXPECT_EQ(CurrentKey(*table), Key(today, "1000")) << "the posted row stays in memory";

    folder.Errors.clear();
    // The update rewrites the whole file, so the reopened table matches memory, including the 1000
    // row whose own write failed.
    ASSERT_TRUE(dm.UpdateCurrentRecord(*table, Record(today, "1000", 3.0)));
    EXPECT_EQ(Keys(*dm.OpenCurrencyTable(QStringLiteral("EUR/USD"))), Keys(*table));
    EXPECT_TRUE(folder.Errors.isEmpty());
}

TEST(DataModuleWrite, AFailedWriteKeepsTheOldFileAndTheNextWriteCatchesUp) {
    // The new file would be 607 + 128 × 167 = 21983 bytes, far beyond 4096.
    ExpectFailedWriteKeepsTheOldFile(128, 4096);
}

// A file smaller than the format's write buffer (16 KiB) meets the full disk only when it is committed; that
// commit must fail too instead of putting the cut file in the old one's place.
TEST(DataModuleWrite, AFailedWriteOfASmallFileKeepsTheOldFile) {
    // The old file is 607 + 167 = 774 bytes. Its rewrite would be 941 bytes: over 700, but under
    // the write buffer named above.
    ExpectFailedWriteKeepsTheOldFile(2, 700);
}

} // namespace

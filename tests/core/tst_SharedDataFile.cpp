// Writers sharing one pair's data file: the data module against files changed underneath it, the pair's lock,
// the copy kept of a file that was not read whole, and other processes writing at the same time.

#include "CoreTestSupport.h"
#include "DataModuleSupport.h"
#include "TBinaryStreamFormat.h"
#include "TSignalRec.h"
#include "TestFiles.h"
#include "uDM.h"
#include "uDataFile.h"
#include "uDayCount.h"
#include "uForexAPI.h"
#include "uSignalColumns.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using TEngine = TProgramFolder::TEngine;
using namespace std::chrono_literals;

// "day/time" of the row age days before today.
std::string K(int age, const char* time = "1200") {
    return Key(LocalDayNumber() - age, time);
}

// Lets a writer wait for the pair's lock only briefly while it lives.
class TShortLockTimeout {
public:
    explicit TShortLockTimeout(std::chrono::milliseconds timeout = 300ms)
        : FScope([timeout](TServices& services) { services.LockTimeout = timeout; }) {}

private:
    TServicesScope FScope;
};

// Two program instances on one program folder. The EUR/USD file holds one row at 1200 for each of the last four
// days, and Table of the data module Dm shows them; Other writes the same file as the second instance.
class TTwoInstances {
public:
    TTwoInstances() {
        TMemTable* first = OtherTable();
        for (const int age : {3, 2, 1, 0}) {
            EXPECT_TRUE(Other.StoreRecord(*first, Record(Today - age, "1200")));
        }
        Table = Dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
        EXPECT_EQ(Table->RecordCount(), 4);
    }

    // A table of the second instance, opened now: what the file holds.
    TMemTable* OtherTable() { return Other.OpenCurrencyTable(QStringLiteral("EUR/USD")); }
    std::vector<std::string> FileKeys() { return Keys(*OtherTable()); }
    // Makes the row of age days ago at 1200 current.
    void Choose(int age) {
        ASSERT_TRUE(Table->Locate({ColumnName(TSignalColumnId::Date), ColumnName(TSignalColumnId::Time)},
                                  {static_cast<double>(Today - age), QStringLiteral("1200")}));
    }
    // Puts a file of rows at 1200 in the data file's place by a rename, as a synchronised folder or a restored
    // backup does.
    void ReplaceFile(const std::vector<int>& ages) {
        const QString replacement = DataFile + QStringLiteral(".new");
        TMemTable table;
        PrepareSignalTable(table, replacement);
        for (const int age : ages) {
            PlaceRecord(table, Record(Today - age, "1200", 50.0), Today);
        }
        table.DefaultFormat().WriteTableFile(table, replacement);
        ASSERT_TRUE(QFile::remove(DataFile));
        ASSERT_TRUE(QFile::rename(replacement, DataFile));
    }

    TShortLockTimeout Timeout;
    TProgramFolder Folder{TEngine::Missing};
    const int Today = LocalDayNumber();
    const QString DataFile = Folder.FilePath(QStringLiteral("EURUSD.kvt"));
    Tdm Other;
    Tdm Dm;
    TMemTable* Table = nullptr;
};

class TwoInstances : public testing::Test, protected TTwoInstances {};

TEST(SharedDataFile, AChangeAppliesToTheRowsAnotherWriterLeftByDateAndTime) {
    enum class TOther { AddsRow, DeletesRow, ReplacesFile };
    enum class TChange { Store, Update, Delete };
    struct TCase {
        const char* Name;
        TOther By;
        TChange Change; // store: a new row of today at 1300; update and delete: the row of two days ago
        std::vector<std::string> Keys;
        std::string Current;
    };
    // The file starts as 0..3 days ago at 1200.
    const TCase cases[] = {
        {"added, store",
         TOther::AddsRow,
         TChange::Store,
         {K(0, "1300"), K(0), K(1), K(2), K(3), K(10, "0800")},
         K(0, "1300")},
        {"added, update", TOther::AddsRow, TChange::Update, {K(0), K(1), K(2), K(3), K(10, "0800")}, K(2)},
        {"added, delete", TOther::AddsRow, TChange::Delete, {K(0), K(1), K(3), K(10, "0800")}, K(3)},
        {"deleted, store", TOther::DeletesRow, TChange::Store, {K(0, "1300"), K(0), K(2), K(3)}, K(0, "1300")},
        {"deleted, update", TOther::DeletesRow, TChange::Update, {K(0), K(2), K(3)}, K(2)},
        {"deleted, delete", TOther::DeletesRow, TChange::Delete, {K(0), K(3)}, K(3)},
        {"replaced, store", TOther::ReplacesFile, TChange::Store, {K(0, "1300"), K(5), K(6)}, K(0, "1300")},
        // The chosen row is gone from the new file: the update stores it back, the delete has nothing to take.
        {"replaced, update", TOther::ReplacesFile, TChange::Update, {K(2), K(5), K(6)}, K(2)},
        {"replaced, delete", TOther::ReplacesFile, TChange::Delete, {K(5), K(6)}, K(5)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoInstances two;
        if (c.Change != TChange::Store) {
            two.Choose(2);
        }
        switch (c.By) {
        case TOther::AddsRow:
            ASSERT_TRUE(two.Other.StoreRecord(*two.OtherTable(), Record(two.Today - 10, "0800")));
            break;
        case TOther::DeletesRow: {
            TMemTable* other = two.OtherTable();
            other->SetRecNo(2);
            ASSERT_TRUE(two.Other.DeleteCurrentRecord(*other));
            break;
        }
        case TOther::ReplacesFile:
            two.ReplaceFile({5, 6});
            break;
        }

        TMemTable& table = *two.Table;
        switch (c.Change) {
        case TChange::Store:
            ASSERT_TRUE(two.Dm.StoreRecord(table, Record(two.Today, "1300", 90.0)));
            break;
        case TChange::Update:
            ASSERT_TRUE(two.Dm.UpdateCurrentRecord(table, Record(two.Today - 40, "0000", 90.0)));
            EXPECT_EQ(Prices(table, table.RecNo() - 1), PricesFrom(90.0));
            break;
        case TChange::Delete:
            ASSERT_TRUE(two.Dm.DeleteCurrentRecord(table));
            break;
        }
        EXPECT_EQ(Keys(table), c.Keys);
        EXPECT_EQ(CurrentKey(table), c.Current);
        EXPECT_EQ(two.FileKeys(), c.Keys) << "the file holds what the window shows";
        EXPECT_TRUE(two.Folder.Errors.isEmpty()) << two.Folder.Errors.join(u'\n').toStdString();
    }
}

TEST(SharedDataFile, TheStoreRulesHoldAmongTheRowsAnotherWriterAdded) {
    struct TCase {
        const char* Name;
        int OtherAge;     // the other writer's row at 0800, making the file's 128th row
        int StoredAge;    // ours, at 1300 unless it replaces the other's row
        const char* Time; // of ours
        std::string Gone; // the row the prune took; empty: none
        std::string Current;
    };
    const TCase cases[] = {
        {"the oldest goes", 1, 0, "1300", "oldest", "stored"},
        {"the stored row, older than all, goes again", 1, 500, "1300", "stored", "last"},
        {"the newest row before the cutoff goes", 7000, 0, "1300", K(7000, "0800"), "stored"},
        {"the same day and time replaces the other's prices", 1, 1, "0800", "", "stored"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramFolder folder(TEngine::Missing);
        const int today = LocalDayNumber();
        Tdm dm;
        Tdm other;
        TMemTable* table = dm.OpenCurrencyTable(QStringLiteral("EUR/USD"));
        for (int age = 2; age < 129; ++age) {
            PlaceRecord(*table, Record(today - age, "1200"), today);
        }
        ASSERT_EQ(table->RecordCount(), 127);
        table->PersistentFileState = {}; // as a table that never saw the file: written below as it is
        ASSERT_TRUE(dm.StoreRecord(*table, Record(today - 2, "1200")));
        ASSERT_TRUE(other.StoreRecord(*other.OpenCurrencyTable(QStringLiteral("EUR/USD")),
                                      Record(today - c.OtherAge, "0800", 20.0)));

        std::vector<std::string> expected = Keys(*other.OpenCurrencyTable(QStringLiteral("EUR/USD")));
        ASSERT_EQ(expected.size(), 128u);
        const std::string stored = K(c.StoredAge, c.Time);
        if (std::find(expected.begin(), expected.end(), stored) == expected.end()) {
            expected.push_back(stored);
        }
        const std::string gone = c.Gone == "oldest" ? K(128) : c.Gone == "stored" ? stored : c.Gone;
        if (!gone.empty()) {
            expected.erase(std::find(expected.begin(), expected.end(), gone));
        }

        ASSERT_TRUE(dm.StoreRecord(*table, Record(today - c.StoredAge, c.Time, 70.0)));
        EXPECT_TRUE(folder.Errors.isEmpty());
        std::vector<std::string> keys = Keys(*table);
        EXPECT_EQ(keys.size(), 128u);
        EXPECT_EQ(Keys(*other.OpenCurrencyTable(QStringLiteral("EUR/USD"))), keys) << "the file holds the table";
        std::sort(keys.begin(), keys.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(c.Current == "last" ? table->RecNo() == 128 : CurrentKey(*table) == stored, true);
        if (c.Current == "stored") {
            EXPECT_EQ(Prices(*table, table->RecNo() - 1), PricesFrom(70.0));
        }
    }
}

TEST_F(TwoInstances, AFileAnotherWriterLeftUnreadableIsKeptAndTheRowsOfBothStay) {
    ASSERT_TRUE(Other.StoreRecord(*OtherTable(), Record(Today - 5, "0800")));
    ASSERT_TRUE(Other.StoreRecord(*OtherTable(), Record(Today - 10, "0800")));
    const QByteArray whole = ReadBytes(DataFile);
    const QByteArray damaged = whole.left(whole.size() - 50); // the last row, the oldest, is cut
    WriteBytes(DataFile, damaged);
    Choose(1);

    ASSERT_TRUE(Dm.DeleteCurrentRecord(*Table)) << "the change is made; the message tells of the copy";
    const QString copy = DataFile + QStringLiteral(".bak");
    EXPECT_EQ(Folder.Errors, QStringList{QStringLiteral("The data file \"%1\" could not be read "
                                                        "whole; a copy of it as it was is kept as \"%2\".")
                                             .arg(DataFile, copy)});
    EXPECT_EQ(ReadBytes(copy), damaged);
    EXPECT_EQ(Keys(*Table), (std::vector{K(0), K(2), K(3), K(5, "0800")})) << "the rows the damaged file still gave";
    EXPECT_EQ(CurrentKey(*Table), K(2));
    EXPECT_EQ(FileKeys(), Keys(*Table));

    // A second damaged file gets a copy of its own; the first copy stays as it was.
    WriteBytes(DataFile, QByteArrayLiteral("TPF0 not a table"));
    Folder.Errors.clear();
    ASSERT_TRUE(Dm.StoreRecord(*Table, Record(Today, "1300")));
    ASSERT_EQ(Folder.Errors.size(), 1);
    EXPECT_TRUE(Folder.Errors[0].contains(copy + QStringLiteral(".1"))) << Folder.Errors[0].toStdString();
    EXPECT_EQ(ReadBytes(copy), damaged);
    EXPECT_EQ(ReadBytes(copy + QStringLiteral(".1")), QByteArrayLiteral("TPF0 not a table"));
    EXPECT_EQ(FileKeys(), (std::vector{K(0, "1300"), K(0), K(2), K(3), K(5, "0800")}));
}

// What an open window shows when the file changes beside it: the file's rows, on the same row where it is still
// there, else where deleting it would have left the cursor. Nothing is read after the table's own write.
TEST(SharedDataFile, ARereadShowsTheFileOnTheSameRow) {
    enum class TOther { Nothing, AddsRow, DeletesChosenRow, DeletesOtherRow, ReplacesFile };
    struct TCase {
        const char* Name;
        TOther By;
        bool Reread;
        std::vector<std::string> Keys;
        std::string Current;
    };
    // The file starts as 0..3 days ago at 1200; the row of two days ago is current.
    const TCase cases[] = {
        {"unchanged", TOther::Nothing, false, {K(0), K(1), K(2), K(3)}, K(2)},
        {"added", TOther::AddsRow, true, {K(0, "1300"), K(0), K(1), K(2), K(3)}, K(2)},
        {"chosen row deleted", TOther::DeletesChosenRow, true, {K(0), K(1), K(3)}, K(3)},
        {"other row deleted", TOther::DeletesOtherRow, true, {K(1), K(2), K(3)}, K(2)},
        {"replaced, chosen row gone", TOther::ReplacesFile, true, {K(1), K(5), K(6)}, K(5)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoInstances two;
        two.Choose(2);
        TMemTable* other = two.OtherTable();
        switch (c.By) {
        case TOther::Nothing:
            break;
        case TOther::AddsRow:
            ASSERT_TRUE(two.Other.StoreRecord(*other, Record(two.Today, "1300")));
            break;
        case TOther::DeletesChosenRow:
        case TOther::DeletesOtherRow:
            other->SetRecNo(c.By == TOther::DeletesChosenRow ? 3 : 1);
            ASSERT_TRUE(two.Other.DeleteCurrentRecord(*other));
            break;
        case TOther::ReplacesFile:
            two.ReplaceFile({1, 5, 6});
            break;
        }
        EXPECT_EQ(two.Dm.RereadChangedFile(*two.Table), c.Reread);
        EXPECT_EQ(Keys(*two.Table), c.Keys);
        EXPECT_EQ(CurrentKey(*two.Table), c.Current);
        EXPECT_FALSE(two.Dm.RereadChangedFile(*two.Table)) << "read once";
        EXPECT_TRUE(two.Folder.Errors.isEmpty()) << two.Folder.Errors.join(u'\n').toStdString();
    }
}

TEST_F(TwoInstances, ARereadLeavesTheRowsForTheOwnWriteADamagedFileAndAnEdit) {
    // The table's own write is recognised by the file's stamp: the file is not read again.
    ASSERT_TRUE(Dm.StoreRecord(*Table, Record(Today, "1300")));
    const QByteArray written = ReadBytes(DataFile);
    EXPECT_FALSE(Dm.RereadChangedFile(*Table));
    EXPECT_EQ(Table->RecordCount(), 5);

    // A damaged file: the rows stay, nothing is shown, and the next change meets it as it would have.
    WriteBytes(DataFile, written.left(written.size() - 50));
    EXPECT_FALSE(Dm.RereadChangedFile(*Table));
    EXPECT_EQ(Table->RecordCount(), 5);
    EXPECT_TRUE(Folder.Errors.isEmpty());
    ASSERT_TRUE(Dm.StoreRecord(*Table, Record(Today, "1400")));
    ASSERT_EQ(Folder.Errors.size(), 1);
    EXPECT_TRUE(Folder.Errors[0].contains(QStringLiteral("could not be read whole"))) << Folder.Errors[0].toStdString();

    // A row being edited is left alone.
    ASSERT_TRUE(Other.StoreRecord(*OtherTable(), Record(Today, "1500")));
    Table->Edit();
    EXPECT_FALSE(Dm.RereadChangedFile(*Table));
    Table->Cancel();
    EXPECT_TRUE(Dm.RereadChangedFile(*Table));
    EXPECT_EQ(Table->RecordCount(), 7);
}

TEST_F(TwoInstances, AHeldLockFailsTheChangeWithinTheTimeoutAndALeftLockFileDoesNot) {
    const QByteArray file = ReadBytes(DataFile);
    Choose(1);
    {
        const TPairFileLock held(DataFile);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(Dm.DeleteCurrentRecord(*Table));
        EXPECT_FALSE(Dm.StoreRecord(*Table, Record(Today, "1300")));
        EXPECT_LT(timer.elapsed(), 3000);
        ASSERT_EQ(Folder.Errors.size(), 2);
        EXPECT_EQ(Folder.Errors[0],
                  QStringLiteral("TALVERO error! The data file \"%1\" is being written by another program (lock file "
                                 "\"%1.lock\"). Nothing was changed; please try again in a moment.")
                      .arg(DataFile));
        EXPECT_EQ(ReadBytes(DataFile), file);
        EXPECT_EQ(Keys(*Table), (std::vector{K(0), K(1), K(2), K(3)})) << "nothing changed in memory either";
        EXPECT_EQ(CurrentKey(*Table), K(1));
    }

    // A lock file whose holder is gone locks nothing, whatever it holds.
    WriteBytes(LockFilePath(DataFile), QByteArrayLiteral("99999\nsigdesk\n"));
    Folder.Errors.clear();
    ASSERT_TRUE(Dm.DeleteCurrentRecord(*Table));
    EXPECT_TRUE(Folder.Errors.isEmpty());
    EXPECT_EQ(Keys(*OtherTable()), (std::vector{K(0), K(2), K(3)}));
}

// ---------------------------------------------------------------------------------------------------------------
// Other processes

QString WriterPath() {
    return QStringLiteral(DATA_FILE_WRITER_PATH);
}

TEST_F(TwoInstances, ProcessesWritingAtTheSameTimeLoseNoRow) {
    // A second program instance stores 30 rows while sigtool imports 20 in ten runs and this table deletes two of
    // its rows: every row stored survives, and only the two deleted ones go.
    const TShortLockTimeout fullWait(5000ms);
    QProcess writer;
    writer.start(WriterPath(),
                 {QStringLiteral("store"), Folder.Path(), QString::number(Today - 100), QStringLiteral("30")});
    ASSERT_TRUE(writer.waitForStarted());

    std::vector<std::string> expected{K(0), K(3)};
    for (int i = 0; i < 30; ++i) {
        expected.push_back(K(100 + i, "0800"));
    }
    const QString csv = Folder.FilePath(QStringLiteral("rows.csv"));
    for (int run = 0; run < 10; ++run) {
        QByteArray text = "date,time,current,highest,lowest,price24,price48,price72,buy_sig,buy_stop,buy_limit,"
                          "sell_sig,sell_stop,sell_limit\n";
        for (int i = 0; i < 2; ++i) {
            const int age = 200 + run * 2 + i;
            text +=
                DateOfDayCount(Today - age)->toString(Qt::ISODate).toLatin1() + ",0900,1,2,3,4,5,6,7,8,9,10,11,12\n";
            expected.push_back(K(age, "0900"));
        }
        WriteBytes(csv, text);
        QProcess tool;
        tool.start(QStringLiteral(SIGTOOL_PATH), {QStringLiteral("import"), DataFile, csv});
        ASSERT_TRUE(tool.waitForFinished(10000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        if (run == 3 || run == 6) {
            Choose(run == 3 ? 1 : 2);
            EXPECT_TRUE(Dm.DeleteCurrentRecord(*Table));
        }
    }
    ASSERT_TRUE(writer.waitForFinished(20000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_TRUE(Folder.Errors.isEmpty()) << Folder.Errors.join(u'\n').toStdString();

    std::vector<std::string> keys = Keys(*OtherTable());
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

TEST_F(TwoInstances, AWriterKilledWhileWritingLeavesTheFileReadableAndTheLockFree) {
    const QByteArray before = ReadBytes(DataFile);
    QProcess writer;
    writer.start(WriterPath(), {QStringLiteral("hold"), Folder.Path()});
    ASSERT_TRUE(writer.waitForReadyRead(10000));
    ASSERT_EQ(writer.readAllStandardOutput(), QByteArrayLiteral("writing\n"));
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(10000));

    EXPECT_EQ(ReadBytes(DataFile), before);
    ASSERT_TRUE(Dm.StoreRecord(*Table, Record(Today, "1300"))) << Folder.Errors.join(u'\n').toStdString();
    EXPECT_EQ(Keys(*OtherTable()), (std::vector{K(0, "1300"), K(0), K(1), K(2), K(3)}));
}

} // namespace

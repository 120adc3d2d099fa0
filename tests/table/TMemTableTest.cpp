// The in-memory table: columns, editing rules and messages, the maintained order, the cursor, display texts and
// notifications.

#include "TMemTable.h"
#include "uTableFixtures.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>

namespace {

constexpr double Day = 37472.0; // 4 August 2002

// Every test starts from OpenProgramTable: the program's columns, US English display texts, the
// table open and no rows in it, and no sort order until the test sets one.
class ProgramTable : public ::testing::Test {
protected:
    void SetUp() override { OpenProgramTable(FTable); }

    // Sorts by DATE, then TIME. The second argument, true, gives the descending order these tests
    // expect, with the newest day first.
    void Order() { FTable.SetSortOrder({"DATE", "TIME"}, true, true); }

    // The message of the TFailure that action throws, or "" when it throws none.
    static QString FailureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TFailure& failure) {
            return failure.Message();
        }
        return QString();
    }

    TMemTable FTable;
};

TEST_F(ProgramTable, OrdersByDayThenTimeAsTextDescending) {
    // RecNo counts from 1, so a value of 2 means the second row.
    Order();
    PostProgramRow(FTable, Day, "0930");
    PostProgramRow(FTable, Day, "1015");
    // Day + 1 sorts above every row of Day, and Day - 1 below them, whatever their times.
    PostProgramRow(FTable, Day + 1, "0001");
    PostProgramRow(FTable, Day - 1, "2359");
    PostProgramRow(FTable, Day, "930");
    // As text the digit 9 is above the digit 1, and 0930 is below both.
    EXPECT_EQ(Times(FTable), QStringList({"0001", "930", "1015", "0930", "2359"}));
    EXPECT_EQ(FTable.RecNo(), 2) << "the posted row is current at its place";
}

TEST_F(ProgramTable, TimesCompareCaseInsensitively) {
    // Ascending order. "A" and the "a" of "a2" compare equal, so the shorter "A" comes first, and
    // "b" comes before "B1" for the same reason.
    FTable.SetSortOrder({"TIME"}, false, true);
    PostProgramRow(FTable, Day, "b");
    PostProgramRow(FTable, Day, "A");
    PostProgramRow(FTable, Day, "a2");
    PostProgramRow(FTable, Day, "B1");
    EXPECT_EQ(Times(FTable), QStringList({"A", "a2", "b", "B1"}));
    // Locate compares the same way, so "B" finds "b" at row 3.
    ASSERT_TRUE(FTable.Locate({"TIME"}, {QString("B")}));
    EXPECT_EQ(FTable.RecNo(), 3);
}

TEST_F(ProgramTable, EmptyValueSortsFirstInEitherDirection) {
    // Column 0, DATE, may now stay empty, so a row with no date can be posted.
    FTable.SetRequired(0, false);
    for (const bool descending : {true, false}) {
        // Each pass reopens the table and then sets the direction it tests.
        FTable.Close();
        FTable.Open();
        FTable.SetSortOrder({"DATE", "TIME"}, descending, true);
        PostProgramRow(FTable, Day, "1000");
        PostProgramRow(FTable, Day + 1, "1000");
        FTable.Append();
        FTable.SetValue("TIME", QString("1200"));
        // Columns 2 onward get 1.0. TIME is set above, and DATE is left with no value.
        for (int field = 2; field < FTable.FieldCount(); ++field) {
            FTable.SetValue(field, 1.0);
        }
        FTable.Post();
        // The row with no DATE is row 0 in both directions. Because it was just posted, it is also
        // current, at RecNo 1.
        EXPECT_EQ(FTable.RowValue(0, 0).index(), 0u) << "descending " << descending;
        EXPECT_EQ(FTable.RecNo(), 1);
    }
}

TEST_F(ProgramTable, EditedRowMovesAtOnceAndKeepsTheCursor) {
    Order();
    PostProgramRow(FTable, Day, "0900");
    PostProgramRow(FTable, Day, "1000");
    PostProgramRow(FTable, Day, "1100");
    // Descending order puts 0900 last, at row 3.
    FTable.SetRecNo(3); // 0900
    FTable.Edit();
    FTable.SetValue("TIME", QString("1200"));
    EXPECT_EQ(FTable.RecNo(), 3) << "the row moves only when posted";
    // On Post the row takes its place for 1200, which is the top, and the cursor goes with it.
    FTable.Post();
    EXPECT_EQ(Times(FTable), QStringList({"1200", "1100", "1000"}));
    EXPECT_EQ(FTable.RecNo(), 1);
    EXPECT_EQ(FTable.Row(0).Status, rsUnchanged);
}

TEST_F(ProgramTable, SettingTheOrderSortsHeldRowsAndFollowsTheCurrentRow) {
    // No order is set yet, so the rows stay in posting order and row 2 holds Day + 2.
    PostProgramRow(FTable, Day, "0900");
    PostProgramRow(FTable, Day + 2, "0900");
    PostProgramRow(FTable, Day + 1, "0900");
    FTable.SetRecNo(2); // Day + 2
    // Setting the order sorts the three rows descending, and the cursor follows Day + 2 to row 1.
    Order();
    EXPECT_EQ(std::get<double>(FTable.RowValue(0, 0)), Day + 2);
    EXPECT_EQ(std::get<double>(FTable.RowValue(2, 0)), Day);
    EXPECT_EQ(FTable.RecNo(), 1);
}

TEST_F(ProgramTable, CursorFlagsAndRowNumbers) {
    // An empty table has no current row. RecNo is -1, both flags are set, and Next and Prior do
    // nothing.
    EXPECT_EQ(FTable.RecNo(), -1);
    EXPECT_TRUE(FTable.Bof() && FTable.Eof());
    FTable.Next();
    FTable.Prior();
    EXPECT_EQ(FTable.RecNo(), -1);

    Order();
    for (const char* time : {"1000", "1100", "1200"}) {
        PostProgramRow(FTable, Day, time);
    }
    FTable.First();
    // First sets Bof. Prior at the first row keeps both the flag and the row.
    EXPECT_TRUE(FTable.Bof());
    EXPECT_FALSE(FTable.Eof());
    FTable.Prior();
    EXPECT_TRUE(FTable.Bof());
    EXPECT_EQ(FTable.RecNo(), 1);
    FTable.Next();
    EXPECT_FALSE(FTable.Bof() || FTable.Eof());
    EXPECT_EQ(FTable.RecNo(), 2);
    FTable.Next();
    FTable.Next(); // asked at the last row: sets the end flag, stays
    EXPECT_TRUE(FTable.Eof());
    EXPECT_EQ(FTable.RecNo(), 3);
    FTable.Last();
    EXPECT_TRUE(FTable.Eof());
    EXPECT_FALSE(FTable.Bof());

    // The walk the chart and the report make.
    QStringList walked;
    // Eof becomes true only when Next is asked past the last row, so this loop reads every row,
    // the last included. The descending order gives 12:00 first, and DisplayText adds the colon.
    for (FTable.First(); !FTable.Eof(); FTable.Next()) {
        walked << FTable.DisplayText(1);
    }
    EXPECT_EQ(walked, QStringList({"12:00", "11:00", "10:00"}));

    // Any number outside 1 to RecordCount is ignored, and the current row stays where it was.
    for (const int ignored : {0, -1, 4, 100}) {
        FTable.SetRecNo(2);
        FTable.SetRecNo(ignored);
        EXPECT_EQ(FTable.RecNo(), 2) << ignored;
    }
    FTable.SetRecNo(3);
    EXPECT_EQ(FTable.RecNo(), 3);
}

TEST_F(ProgramTable, DeleteLeavesTheFollowingRowCurrent) {
    Order();
    for (const char* time : {"1000", "1100", "1200"}) {
        PostProgramRow(FTable, Day, time);
    }
    // Row 1 is 1200 in descending order. Deleting it makes the following row, 1100, current.
    FTable.SetRecNo(1);
    FTable.Delete();
    EXPECT_EQ(FTable.DisplayText(1), "11:00");
    // The last row has no row after it, so deleting it makes the row before it current.
    FTable.Last();
    FTable.Delete();
    EXPECT_EQ(FTable.RecNo(), 1) << "the new last row";
    FTable.Delete();
    EXPECT_TRUE(FTable.IsEmpty());
    EXPECT_EQ(FTable.RecNo(), -1);
}

TEST_F(ProgramTable, MessagesOfTheTable) {
    EXPECT_EQ(FailureOf([&] { FTable.Delete(); }), "Cannot perform this operation on an empty dataset");
    EXPECT_EQ(FailureOf([&] { FTable.Value("CURRENCY"); }), "Field 'CURRENCY' not found");
    EXPECT_EQ(FailureOf([&] { FTable.SetSortOrder({"DATE", "PRICE_72"}, true, true); }), "Field 'PRICE_72' not found");

    FTable.Append();
    FTable.SetValue("TIME", QString("0930"));
    // Only the first missing required column is named. DATE is named before CURRENT, and CURRENT
    // is named once DATE has a value.
    EXPECT_EQ(FailureOf([&] { FTable.Post(); }), "Field 'DATE' must have a value");
    EXPECT_EQ(FTable.State(), TTableState::Insert) << "a failed post leaves the row in edit";
    FTable.SetValue("DATE", Day);
    EXPECT_EQ(FailureOf([&] { FTable.Post(); }), "Field 'CURRENT' must have a value");
    // Cancel drops the unposted row, so the table is left with no rows.
    FTable.Cancel();
    EXPECT_TRUE(FTable.IsEmpty());

    // An empty text is no value, so a required text column refuses it.
    PostProgramRow(FTable, Day, "1000");
    FTable.Edit();
    FTable.SetValue("TIME", QString());
    EXPECT_EQ(FailureOf([&] { FTable.Post(); }), "Field 'TIME' must have a value");
}

TEST_F(ProgramTable, ValuesAreStoredAsTheColumnHoldsThem) {
    FTable.Append();
    // TIME keeps only its first four characters, so "123456" is stored as "1234".
    FTable.SetValue("TIME", QString("123456"));
    EXPECT_EQ(FTable.Value("TIME"), TFieldValue(QString("1234")));
    // DATE drops its fraction toward zero: Day + 0.75 becomes Day, and -1.5 becomes -1.0, not
    // -2.0. An integer becomes the same whole number as a double.
    FTable.SetValue("DATE", Day + 0.75);
    EXPECT_EQ(FTable.Value("DATE"), TFieldValue(Day));
    FTable.SetValue("DATE", -1.5);
    EXPECT_EQ(FTable.Value("DATE"), TFieldValue(-1.0));
    FTable.SetValue("DATE", qint64{37000});
    EXPECT_EQ(FTable.Value("DATE"), TFieldValue(37000.0));
    FTable.SetValue("CURRENT", 1.23456789);
    EXPECT_EQ(FTable.Value("CURRENT"), TFieldValue(1.23456789));
    // A number column does not take a text, and a text column does not take a number.
    EXPECT_THROW(FTable.SetValue("CURRENT", QString("1.5")), TFailure);
    EXPECT_THROW(FTable.SetValue("TIME", 930.0), TFailure);
}

TEST_F(ProgramTable, LocateFindsTheFirstRowInOrderAndCountBeforeCountsNewerRows) {
    // The same rows, ordered (bisecting) and unordered (walking), give the same answers.
    for (const bool ordered : {true, false}) {
        FTable.Close();
        FTable.ClearSortOrder();
        FTable.Open();
        if (ordered) {
            Order();
        }
        for (int i = 0; i < 40; ++i) {
            // Row i gets the day Day - (i % 10), the time 1000 + (i % 4) * 100 and the price i, so
            // each of the 10 days holds 4 rows.
            PostProgramRow(FTable, Day - (i % 10), QString("%1").arg(1000 + (i % 4) * 100), i);
        }
        // Day - d holds each of two times twice: 1100 and 1300 when d is odd, 1000 and 1200 when even.
        ASSERT_TRUE(FTable.Locate({"DATE", "TIME"}, {Day - 3, QString("1100")}));
        EXPECT_EQ(std::get<double>(FTable.Value("DATE")), Day - 3);
        EXPECT_EQ(std::get<QString>(FTable.Value("TIME")), "1100");
        const int found = FTable.RecNo();
        // Day - 3 is an odd day, so it has no 1200 row.
        EXPECT_FALSE(FTable.Locate({"DATE", "TIME"}, {Day - 3, QString("1200")}));
        EXPECT_EQ(FTable.RecNo(), found) << "a failed seek does not move";
        EXPECT_TRUE(FTable.Locate({"DATE"}, {Day - 8.5})) << "a key day keeps only its whole day";
        if (ordered) {
            // Rows of the cutoff day and later sort before it with an empty time: 6 days of 4 rows.
            EXPECT_EQ(FTable.CountBefore({Day - 5, QString()}), 24);
            EXPECT_EQ(FTable.CountBefore({Day - 100, QString()}), 40);
            EXPECT_EQ(FTable.CountBefore({Day + 1}), 0);
            ASSERT_TRUE(FTable.Locate({"DATE", "TIME"}, {Day - 5, QString("1300")}));
            // Days Day to Day - 4 fill rows 1 to 20. The rows of Day - 5 follow in descending time
            // with 1300 first, so the first 1300 is row 21.
            EXPECT_EQ(FTable.RecNo(), 21);
        } else {
            EXPECT_EQ(FTable.CountBefore({Day - 5, QString()}), 0) << "no order";
            ASSERT_TRUE(FTable.Locate({"DATE", "TIME"}, {Day - 5, QString("1300")}));
            // With no order, i = 5 posts 1100 on Day - 5 (5 % 4 is 1) and i = 15 posts 1300 (15 %
            // 4 is 3). That 15th row counting from 0 is row 16.
            EXPECT_EQ(FTable.RecNo(), 16) << "first in the order the rows were posted";
        }
    }
}

TEST_F(ProgramTable, CountBeforeCountsEmptyDatesAsNewest) {
    // DATE is made optional so the third row can be posted without one.
    FTable.SetRequired(0, false);
    Order();
    PostProgramRow(FTable, Day, "1000");
    PostProgramRow(FTable, Day - 7000, "1000");
    FTable.Append();
    // Fields 1 onward are set, TIME as text and the rest to 1.0, so DATE stays empty.
    for (int field = 1; field < FTable.FieldCount(); ++field) {
        FTable.SetValue(field, field == 1 ? TFieldValue(QString("1000")) : TFieldValue(1.0));
    }
    FTable.Post();
    // The row of Day and the row with no date count before the key. The row of Day - 7000 does
    // not.
    EXPECT_EQ(FTable.CountBefore({Day - 6584, QString()}), 2);
}

TEST_F(ProgramTable, DisplayTexts) {
    PostProgramRow(FTable, Day, "0930", 1234.5);
    // "930" keeps its three characters, so it displays padded as " 9:30", while "0930" shows as
    // "09:30".
    PostProgramRow(FTable, Day, "930", -0.004);
    EXPECT_EQ(FTable.RowDisplayText(0, 0), "8/4/2002") << "the short date with its year in four digits";
    EXPECT_EQ(FTable.RowDisplayText(0, 1), "09:30");
    EXPECT_EQ(FTable.RowDisplayText(1, 1), " 9:30");
    EXPECT_EQ(FTable.RowDisplayText(0, 2), "1234.5") << "no format: the default number display";
    // "###,##0.00" groups thousands and shows two decimals. 1234.5 shows as 1,234.50, and -0.004
    // rounds to 0.00 with no sign.
    FTable.SetDisplayFormat(2, "###,##0.00");
    EXPECT_EQ(FTable.RowDisplayText(0, 2), "1,234.50");
    EXPECT_EQ(FTable.RowDisplayText(1, 2), "0.00");

    // The new locale changes the separators and the date layout of every text asked for
    // afterwards.
    FTable.SetLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FTable.RowDisplayText(0, 2), "1.234,50");
    EXPECT_EQ(FTable.RowDisplayText(0, 0), "04.08.2002");

    EXPECT_EQ(FTable.RowDisplayText(2, 0), "") << "outside the rows";
    // Row 2 is the last row posted, so it is current. RowDisplayText reads other rows without
    // moving it.
    EXPECT_EQ(FTable.RecNo(), 2) << "random access leaves the cursor";
}

TEST_F(ProgramTable, SuspendedDisplaysHearOnceWhenTheLastSuspensionEnds) {
    int data = 0;
    int current = 0;
    // The counters count each emission of the two signals.
    QObject::connect(&FTable, &TMemTable::DataChanged, [&] { ++data; });
    QObject::connect(&FTable, &TMemTable::CurrentChanged, [&] { ++current; });

    PostProgramRow(FTable, Day, "1000");
    EXPECT_GT(data, 0);
    EXPECT_GT(current, 0);
    data = current = 0;

    // Two suspensions nest here: the outer DisableControls and the inner TControlsSuspension,
    // which ends at the closing brace. Nothing is emitted while either one holds. Ending the last
    // one emits each signal that changed once, not once per change.
    FTable.DisableControls();
    {
        TControlsSuspension inner(FTable);
        PostProgramRow(FTable, Day, "1100");
        FTable.First();
    }
    EXPECT_TRUE(FTable.ControlsDisabled());
    EXPECT_EQ(data + current, 0);
    FTable.EnableControls();
    EXPECT_FALSE(FTable.ControlsDisabled());
    EXPECT_EQ(data, 1);
    EXPECT_EQ(current, 1);

    FTable.DisableControls();
    FTable.EnableControls();
    EXPECT_EQ(data + current, 2) << "nothing changed, nothing to refresh";
    FTable.EnableControls(); // an unmatched resume is ignored
    // Controls are still enabled after the unmatched resume, so Next emits CurrentChanged at once.
    FTable.Next();
    EXPECT_EQ(current, 2);
}

TEST_F(ProgramTable, MovingWhileEditingPostsFirst) {
    Order();
    PostProgramRow(FTable, Day, "1000");
    FTable.Append();
    FTable.SetValue("TIME", QString("1100"));
    // A new, unposted row has no row number.
    EXPECT_EQ(FTable.RecNo(), -1);
    // Moving posts the row first. The post fails on the missing values, so First throws and the
    // row stays in insert.
    EXPECT_THROW(FTable.First(), TFailure) << "the new row lacks its values";
    for (int field = 0; field < FTable.FieldCount(); ++field) {
        if (field != 1) {
            // Every column except TIME gets Day, which gives each required column a value.
            FTable.SetValue(field, Day);
        }
    }
    // Last posts the row and then moves, which leaves Browse state and two rows.
    FTable.Last();
    EXPECT_EQ(FTable.State(), TTableState::Browse);
    EXPECT_EQ(FTable.RecordCount(), 2);
}

TEST(MemTable, EditOnAnEmptyTableStartsANewRowAndClosedTablesRefuseWork) {
    TMemTable table;
    DefineProgramColumns(table);
    // The table is not open yet, so both calls throw.
    EXPECT_THROW(table.Append(), TFailure);
    EXPECT_THROW(table.First(), TFailure);
    table.Open();
    // Columns can only be added while the table is closed.
    EXPECT_THROW(table.AddField({.Name = "EXTRA", .Type = TFieldType::Float}), TFailure);
    table.Edit();
    EXPECT_EQ(table.State(), TTableState::Insert);
    table.Delete(); // cancels the new row
    EXPECT_EQ(table.State(), TTableState::Browse);
    EXPECT_THROW(table.SetValue("TIME", QString("1")), TFailure) << "not in edit";
    // Column 1, TIME, is made read-only, so it refuses values even in a new row.
    table.SetReadOnly(1, true);
    table.Append();
    EXPECT_THROW(table.SetValue("TIME", QString("1")), TFailure) << "read-only";
}

TEST(MemTable, AnEditKeepsIntegersInTheRangeOfTheColumnsTypeAndAKeyIsOnlyCompared) {
    TMemTable table;
    table.AddField({.Name = "SMALL", .Type = TFieldType::SmallInt});
    table.AddField({.Name = "WORD", .Type = TFieldType::Word});
    table.AddField({.Name = "WHOLE", .Type = TFieldType::Integer});
    table.Open();
    // Ascending on SMALL, which Locate and CountBefore use at the end.
    table.SetSortOrder({"SMALL"}, false, true);
    table.Append();
    const struct {
        const char* Field;
        TFieldValue Value;
        const char* Message; // "" when kept
    } cases[] = {
        {"SMALL", qint64{32767}, ""},
        {"SMALL", qint64{-32769},
         "-32769 is not a valid value for field 'SMALL'. The allowed range is -32768 to 32767"},
        {"WORD", qint64{65535}, ""},
        {"WORD", qint64{-1}, "-1 is not a valid value for field 'WORD'. The allowed range is 0 to 65535"},
        {"WHOLE", -2147483648.0, ""},
        {"WHOLE", 2147483648.0,
         "2147483648 is not a valid value for field 'WHOLE'. The allowed range is -2147483648 to 2147483647"},
    };
    // Each SetValue either keeps the value or throws the expected message. The row stays in insert
    // either way, so the next case can still set values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        QString message;
        try {
            table.SetValue(c.Field, c.Value);
        } catch (const TFailure& failure) {
            message = failure.Message();
        }
        EXPECT_EQ(message, c.Message);
    }
    EXPECT_EQ(table.Value("SMALL"), TFieldValue(qint64{32767})) << "a refused value leaves the column as it was";
    table.Post();
    // A key outside SmallInt's range is only compared, never range-checked. 40000 matches no row,
    // and the one row, holding 32767, sorts before it, so CountBefore gives 1.
    EXPECT_FALSE(table.Locate({"SMALL"}, {qint64{40000}})) << "no row holds a key beyond the range";
    EXPECT_EQ(table.CountBefore({qint64{40000}}), 1);
}

TEST(MemTable, LongTextsGoWhereverTheirRowsGo) {
    // Texts too long for a cell are kept apart from it; the sanitizer build catches one freed twice or never.
    TMemTable table;
    table.AddField({.Name = "KEY", .Type = TFieldType::Integer});
    table.AddField({.Name = "NOTE", .Type = TFieldType::Memo});
    table.Open();
    const auto post = [&table](qint64 key, const QString& note) {
        table.Append();
        table.SetValue(0, key);
        table.SetValue(1, note);
        table.Post();
    };
    const auto rows = [](const TMemTable& t) {
        QStringList texts;
        for (int row = 0; row < t.RecordCount(); ++row) {
            texts << QString::number(std::get<qint64>(t.RowValue(row, 0))) + "/" +
                         std::get<QString>(t.RowValue(row, 1));
        }
        return texts;
    };
    for (int i = 0; i < 6; ++i) {
        post(i, QString("long text %1").arg(i));
    }
    table.SetSortOrder({"KEY"}, true, false); // sorted: 5 4 3 2 1 0
    // Row 3 holds key 3.
    table.SetRecNo(3);
    table.Delete(); // 5 4 2 1 0
    table.SetRecNo(1);
    table.Edit();
    // Row 1 holds key 5. Setting it to -1 moves the row to the end, and its note "long text 5"
    // goes with it.
    table.SetValue(0, qint64{-1});
    table.Post();           // the edited row moves: 4 2 1 0 -1
    post(9, "long text 9"); // 9 4 2 1 0 -1
    EXPECT_EQ(rows(table), QStringList({"9/long text 9", "4/long text 4", "2/long text 2", "1/long text 1",
                                        "0/long text 0", "-1/long text 5"}));
    TMemTable read;
    // Encoding the table in its default format and reading the result into a second table must
    // give the same rows, notes included.
    read.DefaultFormat().ReadTable(read, table.DefaultFormat().EncodeTable(table));
    EXPECT_EQ(rows(read), rows(table));

    // An empty text is a value of its own, kept apart from no value: as a key it finds no row without a text.
    table.Append();
    // NOTE is left unset in this row.
    table.SetValue(0, qint64{7});
    table.Post();
    // Locating "" finds no row. Locating the empty value finds the key-7 row and makes it current.
    EXPECT_FALSE(table.Locate({"NOTE"}, {QString("")}));
    EXPECT_TRUE(table.Locate({"NOTE"}, {TFieldValue{}}));
    EXPECT_EQ(table.Value("KEY"), TFieldValue(qint64{7}));
    // Clearing the fields drops the rows along with the columns.
    table.ClearFields();
    EXPECT_TRUE(table.IsEmpty());
}

} // namespace

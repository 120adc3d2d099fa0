// The HTML report's text, line by line: header, record block and footer as the report writes them, the
// escaping of every text that comes from outside the report, and the file's bytes.

#include "TFailure.h"
#include "TMemTable.h"
#include "TestFiles.h"
#include "uDM.h"
#include "uDayCount.h"
#include "uForexAPI.h"
#include "uHtmlReport.h"
#include "uPairReport.h"
#include "uPlatform.h"
#include "uServices.h"
#include "uSignalColumns.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// A program table of one row on 4 August 2002 with the given time text and prices from 1.2301 up, shown
// with four decimals and the time mask, in the C locale.
void FillTable(TMemTable& table, const QString& time) {
    // Same column layout as a data table: date, time, then the price fields.
    DefineSignalColumns(table);
    table.SetLocale(QLocale::c());
    table.Open();
    table.Append();
    table.SetValue(ColumnName(TSignalColumnId::Date), static_cast<double>(DayCountOf(QDate(2002, 8, 4))));
    table.SetValue(ColumnName(TSignalColumnId::Time), time);
    // Fields 2…13 are the prices. Each gets 1.23 + (field - 1) × 0.0001, so field 2 is 1.2301 and
    // field 13 is 1.2312.
    for (int field = 2; field < table.FieldCount(); ++field) {
        table.SetValue(field, 1.23 + field * 0.0001 - 0.0001);
        table.SetDisplayFormat(field, QStringLiteral("###,##0.0000"));
    }
    // The mask turns a stored "0930" into the "09:30" the block's heading shows.
    table.SetEditMask(table.FieldByName(ColumnName(TSignalColumnId::Time)), QString::fromLatin1(TimeEditMask));
    table.Post();
}

// The date text the heading line is expected to start with, formatted in the C locale like the
// table.
QString Day() {
    return QLocale::c().toString(QDate(2002, 8, 4), QLocale::ShortFormat);
}

TEST(HtmlReport, RecordBlockIsTheTwentySevenLinesOfTheRow) {
    TMemTable table;
    FillTable(table, QStringLiteral("0930"));
    QStringList lines{QStringLiteral("before")};
    // The width given here ends up in the block's TABLE tag.
    WriteRecordBlock(table, 722, lines);

    // Columns in table order: CURRENT 1.2301, HIGHEST .2302, LOWEST .2303, PRICE_24 .2304, PRICE_48 .2305,
    // PRICE_64 .2306, BUY_SIG .2307, BUY_STOP .2308, BUY_LIMIT .2309, SELL_SIG .2310, SELL_STOP .2311,
    // SELL_LIMIT .2312.
    const QStringList expected{
        "before",
        "<TABLE cellpadding=4 cellspacing=4 width=722>",
        "<TR bgcolor=\"#DDDDDD\">",
        "<TD><SPAN style=\"font-size: 12pt; font-weight: bold;\">" + Day() + " - 09:30</SPAN></TD>",
        "<TD width=150><SPAN style=\"font-size: 12pt; font-weight: bold;\">BUY</SPAN></TD>",
        "<TD width=150><SPAN style=\"font-size: 12pt; font-weight: bold;\">SELL</SPAN></TD></TR>",
        "<TR><TD align=\"left\" valign=\"top\" nowrap><SPAN style=\"font-size: 9pt; font-family: courier new\">",
        "Current price ...................... <B>1.2301</B><BR>",
        "Highest price within last 24 hours . 1.2302<BR>",
        "Lowest price within last 24 hours .. 1.2303<BR>",
        "Price exactly 24 hours ago ......... 1.2304<BR>",
        "Price exactly 48 hours ago ......... 1.2305<BR>",
        "Price exactly 72 hours ago.......... 1.2306<BR>",
        "</SPAN></TD>",
        "<TD align=\"left\" valign=\"top\" nowrap>",
        "<SPAN style=\"font-size: 18pt; font-weight: bold; font-family: courier new\">",
        "1.2307</SPAN><BR><BR>",
        "<SPAN style=\"font-size: 9pt; font-family: courier new\">",
        "STOP : 1.2308<BR>",
        "Limit: 1.2309</SPAN>",
        "</TD>",
        "<TD align=\"left\" valign=\"top\" nowrap>",
        "<SPAN style=\"font-size: 18pt; font-weight: bold; font-family: courier new\">",
        "1.2310</SPAN><BR><BR>",
        "<SPAN style=\"font-size: 9pt; font-family: courier new\">",
        "STOP : 1.2311<BR>",
        "Limit: 1.2312</SPAN>",
        "</TD></TR></TABLE>",
    };
    // The block is appended after the line already there, not written in its place.
    EXPECT_EQ(lines.size(), 1 + 27);
    // Compares up to the shorter list, so a wrong line count still shows which lines differ.
    for (qsizetype i = 0; i < std::min(lines.size(), expected.size()); ++i) {
        EXPECT_EQ(lines[i].toStdString(), expected[i].toStdString()) << "line " << i;
    }
    // The six dotted labels line up in the fixed-width font: 37 characters each, their blank included.
    for (qsizetype i = 7; i <= 12; ++i) {
        const qsizetype value = expected[i].indexOf(u'1');
        // "<B>" is removed so the current-price line, whose value is bold, is measured like the
        // others.
        EXPECT_EQ(expected[i].left(value).remove(QStringLiteral("<B>")).size(), 37) << expected[i].toStdString();
    }
}

TEST(HtmlReport, TimeTextFromTheTableIsEscaped) {
    TMemTable table;
    // The mask puts ':' after the first two characters ("<&" then "\">"). The expected text shows
    // escaping happens after the mask.
    FillTable(table, QStringLiteral("<&\">"));
    QStringList lines;
    WriteRecordBlock(table, 680, lines);
    ASSERT_EQ(lines.size(), 27);
    EXPECT_EQ(lines[2].toStdString(), ("<TD><SPAN style=\"font-size: 12pt; font-weight: bold;\">" + Day() +
                                       " - &lt;&amp;:&quot;&gt;</SPAN></TD>")
                                          .toStdString());
}

TEST(HtmlReport, HeaderAndFooterLines) {
    const QStringList header = ReportHeaderLines(QStringLiteral("EUR/USD"), QStringLiteral("/opt/talvero/talvero.bmp"));
    const QStringList expectedHeader{
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><HTML><HEAD><TITLE>",
        "TALVERO - EUR/USD</TITLE></HEAD><BODY link=\"blue\" vlink=\"blue\" alink=\"blue\">",
        "<DIV align=\"center\" style=\"font-size: 24pt; font-weight: bold;\">TALVERO - EUR/USD</DIV><HR size=1 "
        "noshade>",
        "<DIV align=\"center\" style=\"font-size: 8pt;\"><A HREF=\"https://www.talvero.example/\">TALVERO Trading "
        "Software</A></DIV><BR>",
        "<CENTER>",
        "<IMG SRC=\"/opt/talvero/talvero.bmp\"><BR clear=\"all\"><BR>",
    };
    EXPECT_EQ(header, expectedHeader);
    const QStringList expectedFooter{
        "<HR size=1 noshade>",
        "<DIV align=\"center\" style=\"font-size: 8pt;\">TALVERO Trading Software: <A "
        "HREF=\"mailto:support@talvero.example\">support@talvero.example</A></DIV><BR>",
        "</CENTER></BODY></HTML>",
    };
    EXPECT_EQ(ReportFooterLines(), expectedFooter);
}

TEST(HtmlReport, CaptionAndPicturePathAreEscapedAndTheMarkupIsNot) {
    const QStringList header =
        ReportHeaderLines(QStringLiteral("A<B>\"C\""), QStringLiteral("/home/o'neil & co/\"x\"/talvero.bmp"));
    ASSERT_EQ(header.size(), 6);
    // Quotes and angle brackets in the caption are escaped; the apostrophe in the path further
    // down is not.
    EXPECT_EQ(header[1].toStdString(),
              "TALVERO - A&lt;B&gt;&quot;C&quot;</TITLE></HEAD><BODY link=\"blue\" vlink=\"blue\" alink=\"blue\">");
    EXPECT_EQ(header[2].toStdString(), "<DIV align=\"center\" style=\"font-size: 24pt; font-weight: bold;\">TALVERO - "
                                       "A&lt;B&gt;&quot;C&quot;</DIV><HR size=1 noshade>");
    EXPECT_EQ(header[5].toStdString(),
              "<IMG SRC=\"/home/o'neil &amp; co/&quot;x&quot;/talvero.bmp\"><BR clear=\"all\"><BR>");
}

// Characters outside Latin-1 become numeric references by code point, and Latin-1 characters stay
// as they are.
TEST(HtmlReport, EscapeCases) {
    const struct {
        QString Text;
        QString Escaped;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("1,234.5678"), QStringLiteral("1,234.5678")},
        {QStringLiteral("<script>&\"x\""), QStringLiteral("&lt;script&gt;&amp;&quot;x&quot;")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")}, // escaped once more: shown as typed
        {QStringLiteral("it's 12.08."), QStringLiteral("it's 12.08.")},
        {QStringLiteral("Zürich"), QStringLiteral("Zürich")}, // the single-byte file holds it
        {QStringLiteral("Дата €"), QStringLiteral("&#1044;&#1072;&#1090;&#1072; &#8364;")},
        {QString::fromUtf8("\xF0\x9F\x93\x88"), QStringLiteral("&#128200;")}, // one character, two UTF-16 units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlEscape(c.Text).toStdString(), c.Escaped.toStdString()) << c.Text.toStdString();
    }
}

TEST(HtmlReport, FileHasCrLfAfterEveryLineInSingleBytes) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("talvero.htm"));
    // Three lines, the last empty, give three CRLFs. The ü is written as the single byte 0xFC.
    WriteReportFile(path, {QStringLiteral("<HTML>"), QStringLiteral("Zürich"), QString()});
    EXPECT_EQ(ReadBytes(path), QByteArray("<HTML>\r\nZ\xFCrich\r\n\r\n"));
    // A second report replaces the first whole, shorter or not, and leaves nothing else behind.
    WriteReportFile(path, {QStringLiteral("x")});
    EXPECT_EQ(ReadBytes(path), QByteArray("x\r\n"));
    // Only the report remains, so the rewrite left no working file beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("talvero.htm")});
}

TEST(HtmlReport, UnwritableFileFailsWithItsName) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("talvero.htm"));
    // A directory at the report's path makes the file impossible to create.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("talvero.htm")));
    try {
        WriteReportFile(path, {QStringLiteral("<HTML>")});
        FAIL() << "no failure";
    } catch (const TFailure& failure) {
        // The failure names the path it could not create, and the directory is left as it was.
        EXPECT_TRUE(failure.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)))
            << failure.Message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// The report's walk: the newest rows first, at most 128 blocks between header and footer, the current row back
// afterwards and the grid told nothing during the walk.
TEST(HtmlReport, ReportLinesWalkTheNewestRowsAndComeBackToTheCurrentRow) {
    TMemTable table;
    PrepareSignalTable(table, QString());
    table.SetLocale(QLocale::c());
    // 130 rows, on days 37001…37130, with every price equal to the row's day number.
    for (int day = 1; day <= MaxReportBlocks + 2; ++day) {
        table.Append();
        table.SetValue(ColumnName(TSignalColumnId::Date), static_cast<double>(37000 + day));
        table.SetValue(ColumnName(TSignalColumnId::Time), QStringLiteral("1200"));
        for (const TSignalColumn& column : SignalPriceColumns) {
            table.SetValue(QString::fromLatin1(column.Name), static_cast<double>(day));
        }
        table.Post();
    }
    // Newest first, so the walk starts at the newest row.
    table.SetSortOrder({ColumnName(TSignalColumnId::Date)}, /*descending=*/true, /*caseInsensitive=*/true);
    // A current row away from the first, to check that the walk returns to it.
    table.SetRecNo(5);
    int notifications = 0;
    QObject::connect(&table, &TMemTable::CurrentChanged, [&] { ++notifications; });
    QObject::connect(&table, &TMemTable::DataChanged, [&] { ++notifications; });

    const QStringList lines = ReportLines(table, QStringLiteral("EUR/USD"), QStringLiteral("/p/talvero.bmp"), 700);
    const QStringList header = ReportHeaderLines(QStringLiteral("EUR/USD"), QStringLiteral("/p/talvero.bmp"));
    const QStringList footer = ReportFooterLines();
    // Only 128 blocks of 27 lines fit, so the two oldest rows, days 1 and 2, are left out.
    ASSERT_EQ(lines.size(), header.size() + MaxReportBlocks * 27 + footer.size());
    EXPECT_EQ(lines.mid(0, header.size()), header);
    EXPECT_EQ(lines.mid(lines.size() - footer.size()), footer);
    // The first block is the newest row's, the last the 128th newest.
    const QString newest = lines[header.size() + 6];
    const QString last = lines[header.size() + (MaxReportBlocks - 1) * 27 + 6];
    EXPECT_TRUE(newest.contains(QStringLiteral("<B>%1</B>").arg(MaxReportBlocks + 2))) << newest.toStdString();
    // The 128th newest of 130 rows is the one whose prices are 3.
    EXPECT_TRUE(last.contains(QStringLiteral("<B>3</B>"))) << last.toStdString();
    EXPECT_EQ(table.RecNo(), 5);
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_LE(notifications, 1) << "displays are told once at most, after the walk";
}

} // namespace

// The browse window's report: the picture first, then the report beside it in the data folder under the fixed
// names, its tables as wide as the chart but never narrower than the report's least width.
TEST(HtmlReport, PairReportWritesThePictureThenTheReportInTheDataFolder) {
    QTemporaryDir folder;
    // Data file paths resolve into the temporary folder for the test's duration; the earlier
    // services return when the scope ends.
    const TServicesScope services([&](TServices& given) { given.ProgramDirectory = folder.path(); });
    TMemTable table;
    FillTable(table, QStringLiteral("0930"));
    const struct {
        int ChartWidth;
        int ReportWidth;
    } cases[] = {{-5, MinReportWidth}, {MinReportWidth - 1, MinReportWidth}, {MinReportWidth + 1, MinReportWidth + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ChartWidth);
        QStringList pictures;
        const QString report =
            WritePairReport(table, QStringLiteral("GBP/CHF"), c.ChartWidth, DataFilePath, [&](const QString& path) {
                // While the picture is being written the report must not yet exist: the picture
                // comes first.
                EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("talvero.htm"))));
                pictures << path;
                QFile picture(path);
                // An empty picture file is enough; the report only refers to its path.
                ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
            });
        EXPECT_EQ(report, folder.filePath(QStringLiteral("talvero.htm")));
        EXPECT_EQ(pictures, QStringList{folder.filePath(QStringLiteral("talvero.bmp"))});
        const QByteArray written = ReadBytes(report);
        // The picture's path appears in the report in its escaped form.
        EXPECT_TRUE(written.contains(HtmlEscape(pictures.value(0)).toLatin1()));
        EXPECT_TRUE(written.contains(QStringLiteral("width=%1>").arg(c.ReportWidth).toLatin1()));
        // Removed, so the check in the next case's picture step finds no report.
        QFile::remove(report);
    }
}

// A picture that cannot be written stops the report: the last one stays as it was.
TEST(HtmlReport, PairReportWithoutItsPictureLeavesTheLastReport) {
    QTemporaryDir folder;
    const TServicesScope services([&](TServices& given) { given.ProgramDirectory = folder.path(); });
    TMemTable table;
    FillTable(table, QStringLiteral("0930"));
    const QString last = folder.filePath(QStringLiteral("talvero.htm"));
    WriteReportFile(last, {QStringLiteral("last report")});
    // The picture step's failure leaves WritePairReport as a thrown TFailure, before any report
    // text is written.
    EXPECT_THROW(WritePairReport(table, QStringLiteral("GBP/CHF"), 700, DataFilePath,
                                 [](const QString&) { throw TFailure(QStringLiteral("Stream write error")); }),
                 TFailure);
    EXPECT_EQ(ReadBytes(last), QByteArray("last report\r\n"));
}

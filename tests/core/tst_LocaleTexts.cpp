// Every text the program writes from a number, under the desktops traders run: the C library's locale set as
// the application object sets it from the environment, and the user's separators and date order from Qt's.
// A conversion that follows the C library puts a second separator among the digits ("1,,2345") or loses them.

#include "TMemTable.h"
#include "TSignalRec.h"
#include "TestLocale.h"
#include "uChartScale.h"
#include "uDM.h"
#include "uDayCount.h"
#include "uDisplayFormat.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <limits>
#include <string>

namespace {

struct TLocaleCase {
    const char* CLocale; // the C library's
    const char* QtLocale;
    // What the user sees of 1234.5 in a 4-decimal pair's grid, of -0.25 with 2 decimals, of a new record's
    // date, and of a price of the last-input file.
    const char16_t* GridPrice;
    const char16_t* SmallNegative;
    const char16_t* Date; // 13 December 2026
    const char16_t* LastInput;
};

// fr_FR groups with U+202F, de_CH with U+2019, ps_AF writes U+066B and U+066C (two bytes each in UTF-8).
const TLocaleCase LocaleCases[] = {
    {"C.UTF-8", "C", u"1,234.5000", u"-0.25", u"13 Dec 2026", u"1.2345"},
    {"en_US.UTF-8", "en_US", u"1,234.5000", u"-0.25", u"12/13/2026", u"1.2345"},
    {"de_DE.UTF-8", "de_DE", u"1.234,5000", u"-0,25", u"13.12.2026", u"1,2345"},
    {"fr_FR.UTF-8", "fr_FR", u"1\u202f234,5000", u"-0,25", u"13/12/2026", u"1,2345"},
    {"de_CH.UTF-8", "de_CH", u"1\u2019234.5000", u"-0.25", u"13.12.2026", u"1.2345"},
    {"ps_AF.UTF-8", "ps_AF", u"1\u066c234\u066b5000", u"-0\u066b25", u"2026/12/13", u"1\u066b2345"},
};

class LocaleTexts : public testing::TestWithParam<TLocaleCase> {
protected:
    const TLocaleCase& Case() const { return GetParam(); }
    QLocale UserLocale() const { return QLocale(QString::fromLatin1(Case().QtLocale)); }
    TNumberSeparators Separators() const { return NumberSeparatorsOf(UserLocale()); }
    QChar Decimal() const { return Separators().Decimal; }

private:
    TScopedCLocale FCLocale{GetParam().CLocale};
};

INSTANTIATE_TEST_SUITE_P(Desktops, LocaleTexts, testing::ValuesIn(LocaleCases),
                         [](const testing::TestParamInfo<TLocaleCase>& info) {
                             std::string name = info.param.QtLocale;
                             return name;
                         });

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The user's decimal separator in place of the '.' of a text written for the C locale.
QString WithDecimal(const char* text, QChar decimal) {
    return QString::fromLatin1(text).replace(u'.', decimal);
}

TEST_P(LocaleTexts, DisplayFormatsKeepEveryDigit) {
    const TNumberSeparators separators = Separators();
    EXPECT_EQ(FormatFloat(QStringLiteral("###,##0.0000"), 1234.5, separators), Text(Case().GridPrice));
    EXPECT_EQ(FormatFloat(QStringLiteral(",0.00;-,0.00"), -0.25, separators), Text(Case().SmallNegative));
    const struct {
        const char* Format;
        double Value;
        const char* Expected; // for the C locale; the user's separators replace '.' and ','
    } cases[] = {
        {"###,##0.00", 151.23, "151.23"},
        {"###,##0.0000", 1.2345, "1.2345"},
        {"###,##0.0000", 1.23456, "1.2346"},
        {"###,##0.0", 0.05, "0.1"},
        {"###,##0.0000", 0.0, "0.0000"},
        {"0.####", 1.5, "1.5"},
        {"0.##", 1e-300, "0"},
        {"###,##0.0000", 2.5e-310, "0.0000"},
        {"###,##0.00", 999999999999999.0, "999,999,999,999,999.00"},
        {"###,##0.00", 1e300, "1E300"},
        {"", 1.2345, "1.2345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.Value);
        QString expected = QString::fromLatin1(c.Expected);
        for (QChar& ch : expected) {
            ch = ch == u'.' ? separators.Decimal : ch == u',' ? separators.Group : ch;
        }
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.Format), c.Value, separators), expected);
    }
}

// The shortest forms: the last-input file's values, a price without a display format, and the edits'
// texts of values beyond every format.
TEST_P(LocaleTexts, ShortestFormsKeepEveryDigit) {
    const QChar decimal = Decimal();
    EXPECT_EQ(FloatToStr(1.2345, decimal), Text(Case().LastInput));
    const struct {
        double Value;
        const char* Shortest;
        const char* RoundTrip; // the edits' text beyond every display format; none below it
    } cases[] = {
        {1.5, "1.5", nullptr},
        {151.23, "151.23", nullptr},
        {0.1, "0.1", nullptr},
        {-0.0001, "-0.0001", nullptr},
        {0.0, "0", nullptr},
        {1.5e-6, "1.5E-6", nullptr},
        {123456789012345.0, "123456789012345", nullptr},
        {1e20, "1E20", "1E20"},
        {-2.5e16, "-2.5E16", "-2.5E16"},
        {1.7976931348623157e308, "1.79769313486232E308", "1.7976931348623157E308"},
        {5e-324, "4.94065645841247E-324", "5E-324"},
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value);
        EXPECT_EQ(FloatToStr(c.Value, decimal), WithDecimal(c.Shortest, decimal));
        if (c.RoundTrip != nullptr) {
            EXPECT_EQ(RoundTripText(c.Value, decimal), WithDecimal(c.RoundTrip, decimal));
        }
    }
}

TEST_P(LocaleTexts, AxisLabelsKeepEveryDigit) {
    const QChar decimal = Decimal();
    QStringList labels;
    for (const TAxisLabel& label : LinearTickLabels(LinearScaleFor(1.1, 1.3, 5, 1e-4), 4, decimal)) {
        labels << label.Text;
    }
    EXPECT_EQ(labels.join(u' '), WithDecimal("1.0500 1.1000 1.1500 1.2000 1.2500 1.3000 1.3500", decimal));
    labels.clear();
    for (const TAxisLabel& label : LinearTickLabels(LinearScaleFor(1e300, 1e300, 5, 1e-4), 4, decimal)) {
        labels << label.Text;
    }
    EXPECT_TRUE(labels.size() >= 2 && labels.front().contains(u'E')) << qPrintable(labels.join(u' '));
    EXPECT_EQ(LogTickLabel(1.25, 2, decimal), WithDecimal("1.25", decimal));
    EXPECT_EQ(LogTickLabel(150.0, 0, decimal), "150");
    EXPECT_EQ(LogTickLabel(1.2e14, 0, decimal), WithDecimal("1.2E14", decimal));
    EXPECT_EQ(LogTickLabel(5e-300, 300, decimal), "5E-300");
}

// The grid, the report and the chart's dates all read the table's display texts.
TEST_P(LocaleTexts, TableShowsPricesAndFourDigitYears) {
    QTemporaryDir folder;
    TMemTable table;
    table.SetLocale(UserLocale());
    table.Tag = 4;
    PrepareSignalTable(table, folder.filePath(QStringLiteral("EURUSD.kvt")));
    LoadSignalTable(table);
    TSignalRec r = MakeEmptySignalRec("EUR/USD");
    r.Date = static_cast<double>(DayCountOf(QDate(2026, 12, 13)));
    WriteShortText(r.Time, "0930");
    r.Current = 1234.5;
    r.Highest = 1.2345;
    PlaceRecord(table, r, LocalDayNumber());
    EXPECT_EQ(table.DisplayText(table.FieldByName(QStringLiteral("DATE"))), Text(Case().Date));
    EXPECT_EQ(table.DisplayText(table.FieldByName(QStringLiteral("CURRENT"))), Text(Case().GridPrice));
    EXPECT_EQ(table.DisplayText(table.FieldByName(QStringLiteral("HIGHEST"))), WithDecimal("1.2345", Decimal()));
}

TEST(ShortDateFormat, WidensTheYearOnly) {
    const struct {
        const char* Locale;
        const char* Format;
    } cases[] = {
        {"de_DE", "dd.MM.yyyy"}, {"en_US", "M/d/yyyy"}, {"fr_FR", "dd/MM/yyyy"},
        {"ps_AF", "yyyy/M/d"},   {"C", "d MMM yyyy"},   {"ja_JP", "yyyy/MM/dd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortDateFormat(QLocale(QString::fromLatin1(c.Locale))), QString::fromLatin1(c.Format)) << c.Locale;
    }
}

} // namespace

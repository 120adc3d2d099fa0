// Number and mask texts of the displays: display formats, the shortest general form, round-trip texts, edit
// masks and the separators of a locale.

#include "uDisplayFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

constexpr double Max = std::numeric_limits<double>::max();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Subnormal = 5e-324;

std::string Text(const QString& text) {
    return text.toStdString();
}

struct TFormatCase {
    const char* Format;
    double Value;
    const char* Shown;
};

void ExpectFormats(std::initializer_list<TFormatCase> cases, const TNumberSeparators& separators = {}) {
    for (const TFormatCase& c : cases) {
        EXPECT_EQ(Text(FormatFloat(QString::fromLatin1(c.Format), c.Value, separators)), c.Shown)
            << "format \"" << c.Format << "\" value " << c.Value;
    }
}

TEST(DisplayFormat, PlacesAndGrouping) {
    ExpectFormats({
        {"###,##0.00", 1234567.891, "1,234,567.89"},
        {"###,##0.00", 12, "12.00"},
        {"###,##0.00", 0.5, "0.50"},
        {"###,##0.00", 123, "123.00"}, // no group separator in front of a full group
        {",0.0000", 1234.5, "1,234.5000"},
        {"0.00", 1234567.5, "1234567.50"}, // no ',' before the point: no grouping
        {"00000", 42, "00042"},
        {"#", 42, "42"},
        {"#.##", 0.5, ".5"}, // '#' in front of the point: no leading zero
        {"#.##", 0, ""},
        {"0.0##", 1.5, "1.5"}, // '#' decimals only where there are digits
        {"0.0##", 2, "2.0"},
        {"0.0##", 1.23456, "1.235"},
        {"$#,##0.00 USD", 1234.5, "$1,234.50 USD"}, // text around the placeholders is kept
    });
}

TEST(DisplayFormat, RoundsHalfAwayFromZero) {
    ExpectFormats({
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", 0.375, "0.38"},
        {"0.00", 9.999, "10.00"},         // the carry runs into a new integer digit
        {"#,##0", 999999.5, "1,000,000"}, // and into a new group
        // The double's own expansion decides, not its shortest text: 0.285 is 0.28499999999999998...
        {"0.00", 0.285, "0.28"},
        {"0.00", 1.005, "1.00"},
    });
}

TEST(DisplayFormat, NegativeAndZeroSections) {
    ExpectFormats({
        {",0.00;-,0.00", -1234.5, "-1,234.50"},
        {",0.00;(,0.00)", -1234.5, "(1,234.50)"},
        {",0.00;(,0.00)", 1234.5, "1,234.50"},
        {"0.00", -1.5, "-1.50"},         // no negative section: a leading minus
        {"0.00;", -1.5, "-1.50"},        // an empty one counts as none
        {"0.00", -0.004, "0.00"},        // rounded to zero: no minus
        {"0.00;-0.00", -0.004, "-0.00"}, // but the negative section is used as it is
        {"0.00;-0.00;zero", 0, "zero"},
        {"0.00;-0.00;zero", 0.004, "zero"}, // zero once rounded to the positive section's places
        {"0.00;-0.00;zero", -0.004, "zero"},
        {"0.00;-0.00;zero", 0.005, "0.01"},
        {"0.00;-0.00;", 0, "0.00"}, // an empty zero section counts as none
        {"0.00;-0.00", -0.0, "0.00"},
        {"0.00", -0.0, "0.00"},
        {"0", 0.4, "0"},
    });
}

TEST(DisplayFormat, FromTheLimitOnAndWithoutAFormatTheShortestForm) {
    ExpectFormats({
        {",0.00;-,0.00", FormatLimit, "1E15"},
        {",0.00;-,0.00", -FormatLimit, "-1E15"},
        {",0.00;-,0.00", 999999999999999.9, "999,999,999,999,999.88"}, // just below the limit
        {",0.00;-,0.00", 1e300, "1E300"},
        {",0.00;-,0.00", Inf, "INF"},
        {",0.00;-,0.00", -Inf, "-INF"},
        {",0.00;-,0.00", NaN, "NAN"},
        {",0.00;-,0.00", Subnormal, "0.00"},
        {",0.00;-,0.00", -Subnormal, "-0.00"},
        {"", 1234.5, "1234.5"},
        {"", -0.0, "0"},
    });
}

// The texts the displays show for every extreme a data file can hold, through the program's price format.
TEST(DisplayFormat, ExtremesShowShortly) {
    ExpectFormats({
        {"###,##0.0000", 1.2e308, "1.2E308"},
        {"###,##0.0000", -Max, "-1.79769313486232E308"},
        {"###,##0.0000", Inf, "INF"},
        {"###,##0.0000", -Inf, "-INF"},
        {"###,##0.0000", NaN, "NAN"},
        {"###,##0.0000", 1e15, "1E15"},
        {"###,##0.0000", 1e14, "100,000,000,000,000.0000"},
        {"###,##0.0000", 5e-324, "0.0000"},
        {"###,##0.0000", -1e-300, "0.0000"},
        {"###,##0.0000", -0.0, "0.0000"},
    });
}

TEST(DisplayFormat, OtherSeparators) {
    ExpectFormats({{",0.00;-,0.00", -1234567.5, "-1.234.567,50"}, {"0.0##", 1.25, "1,25"}, {"", 0.5, "0,5"}},
                  {u',', u'.'});
    ExpectFormats({{",0.00", 1234567.5, "1 234 567.50"}}, {u'.', u' '});
    EXPECT_EQ(Text(FloatToStr(1.5e-6, u',')), "1,5E-6");
    EXPECT_EQ(Text(FloatToStr(NaN, u',')), "NAN");
}

TEST(DisplayFormat, FloatToStrKeeps15DigitsAndSwitchesToExponentsAtTheEnds) {
    const struct {
        double Value;
        const char* Shown;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1234.5, "1234.5"},
        {-1234.5, "-1234.5"},
        {0.1 + 0.2, "0.3"}, // 0.30000000000000004 to 15 digits
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.6, "123456789012346"},
        {999999999999999, "999999999999999"}, // 15 integer digits: still fixed
        {999999999999999.9, "1E15"},          // rounded to 15 digits it has 16
        {1e15, "1E15"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"}, // the smallest fixed form
        {0.000012345, "0.000012345"},
        {0.0000099, "9.9E-6"},
        {0.000001, "1E-6"},
        {1.5e-6, "1.5E-6"},
        {-1.5e-6, "-1.5E-6"},
        {Subnormal, "4.94065645841247E-324"},
        {2.2250738585072014e-308, "2.2250738585072E-308"},
        {Max, "1.79769313486232E308"},
        {Inf, "INF"},
        {-Inf, "-INF"},
        {NaN, "NAN"},
        {-NaN, "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(FloatToStr(c.Value, u'.')), c.Shown) << c.Value;
    }
}

TEST(DisplayFormat, RoundTripTextReadsBackTheSameValue) {
    const double values[] = {0.0,       -0.0,    5e-324,
                             -5e-324,   1e-300,  -1e-300,
                             1e300,     -1e300,  Max,
                             -Max,      1.5,     1.2e308,
                             1e15,      -1e15,   2.2250738585072014e-308,
                             1e-5,      0.0001,  12345.678,
                             0.1 + 0.2, 1.0 / 3, 999999999999999.9};
    for (const double value : values) {
        const QString text = RoundTripText(value, u'.');
        EXPECT_LE(text.size(), 24) << Text(text);
        bool ok = false;
        const double read = text.toDouble(&ok);
        EXPECT_TRUE(ok) << Text(text);
        EXPECT_EQ(read, value) << Text(text);
        EXPECT_EQ(std::signbit(read), std::signbit(value)) << Text(text);
        // The same digits with the other decimal separator.
        EXPECT_EQ(RoundTripText(value, u','), QString(text).replace(u'.', u',')) << Text(text);
    }
    const struct {
        double Value;
        const char* Shown;
    } cases[] = {
        {1.2e308, "1.2E308"}, {5e-324, "5E-324"}, {-Max, "-1.7976931348623157E308"},
        {1e15, "1E15"},       {-1e15, "-1E15"},   {Inf, "INF"},
        {-Inf, "-INF"},       {NaN, "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(RoundTripText(c.Value, u'.')), c.Shown) << c.Value;
    }
    EXPECT_EQ(Text(RoundTripText(1.2e308, u',')), "1,2E308");
}

TEST(DisplayFormat, MaskTexts) {
    const struct {
        const char* Mask;
        const char* Text;
        QChar TimeSeparator;
        const char* Shown;
    } cases[] = {
        {"!90:00;0; ", "0930", u':', "09:30"},
        {"!90:00;0; ", "930", u':', " 9:30"}, // '!': the blank goes in front
        {"!90:00;0; ", "1", u':', "  : 1"},
        {"!90:00;0; ", "", u':', "  :  "},
        {"!90:00;0; ", "12345", u':', "12:34"}, // a longer text is cut
        {"!90:00;0; ", "930", u'.', " 9.30"},   // the user's time separator
        {"90:00;0; ", "930", u':', "93:0 "},    // without '!' at the end
        {"!90:00;0;_", "930", u':', "_9:30"},   // the mask's blank character
        {"!90:00;0;", "930", u':', " 9:30"},    // none given: a space
        {"!90:00", "930", u':', " 9:30"},
        {"!99/99;0; ", "1231", u'.', "12/31"}, // '/' is a literal like any other
        {"LLL-000;0; ", "ABC123", u':', "ABC-123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(FormatMaskText(QString::fromLatin1(c.Mask), QString::fromLatin1(c.Text), c.TimeSeparator)),
                  c.Shown)
            << "mask \"" << c.Mask << "\" text \"" << c.Text << "\"";
    }
}

TEST(DisplayFormat, SeparatorsOfALocale) {
    const struct {
        QLocale Locale;
        QChar Decimal;
        QChar Group;
        QChar Time;
    } cases[] = {
        {QLocale::c(), u'.', u',', u':'},
        {QLocale(QLocale::English, QLocale::UnitedStates), u'.', u',', u':'},
        {QLocale(QLocale::German, QLocale::Germany), u',', u'.', u':'},
        {QLocale(QLocale::Finnish, QLocale::Finland), u',', QChar(0x00A0), u'.'},
        {QLocale(QLocale::Danish, QLocale::Denmark), u',', u'.', u'.'},
    };
    for (const auto& c : cases) {
        const TNumberSeparators separators = NumberSeparatorsOf(c.Locale);
        EXPECT_EQ(separators.Decimal, c.Decimal) << Text(c.Locale.name());
        EXPECT_EQ(separators.Group, c.Group) << Text(c.Locale.name());
        EXPECT_EQ(TimeSeparatorOf(c.Locale), c.Time) << Text(c.Locale.name());
    }
}

} // namespace

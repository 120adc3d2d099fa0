#pragma once

// Number and mask formatting as the program's displays use it: display formats such as "###,##0.00" or
// ",0.00;-,0.00", edit masks such as "!90:00;0; ", and the shortest general form of a number.

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>

struct TNumberSeparators {
    QChar Decimal = u'.';
    QChar Group = u',';
};

// A locale's decimal and group separators ('.' and ',' where it has none).
TNumberSeparators NumberSeparatorsOf(const QLocale& locale);

// A locale's time separator: the character between hours and minutes in its short time format (':' where it
// has none).
QChar TimeSeparatorOf(const QLocale& locale);

// A locale's short date format with the year in four digits ("dd.MM.yyyy" for "dd.MM.yy"): a history spans
// many years, and a two-digit year is ambiguous. Every date the program shows uses it.
QString ShortDateFormat(const QLocale& locale);

// date in format with the locale's names and the digits 0 to 9, as every number the program shows: a locale
// with digits of its own (ps_AF) would otherwise mix two sets of digits in one row.
QString DateText(const QDate& date, const QLocale& locale, const QString& format);

// The user's separators (the system locale's).
TNumberSeparators SystemNumberSeparators();

// The user's time separator.
QChar SystemTimeSeparator();

// From this magnitude on, and for what is no finite number, FormatFloat gives the shortest general form
// ("1.2E308", "INF", "-INF", "NAN"): no display format has a place for more than 15 integer digits.
inline constexpr double FormatLimit = 1e15;

// Formats value by a display format: up to three sections "positive;negative;zero"; in a section '0' is a
// required digit, '#' an optional one, '.' the decimal point and a ',' before it asks for group separators;
// other characters are copied. Rounding is half away from zero on the value's 18-digit decimal expansion.
// A negative value without a negative section gets a leading '-'. An empty format gives the shortest form.
QString FormatFloat(const QString& format, double value, const TNumberSeparators& separators);

// The shortest general form with at most 15 significant digits: no group separators, trailing zeros dropped,
// "0" for zero, exponent form ("1.5E-6", "1E20") only below 0.00001 or from 16 integer digits on.
QString FloatToStr(double value, QChar decimalSeparator);

// The exponent form with at most significantDigits (1 to 17) significant digits, trailing zeros dropped:
// "1.5E-6", "1E20", "-2.5E300"; for what is no finite number the texts of FloatToStr.
QString ExponentText(double value, int significantDigits, QChar decimalSeparator);

// The shortest text that reads back as the same finite value, in exponent form ("1.2E308", "5E-324",
// "-1.7976931348623157E308"); for what is no finite number the texts of FloatToStr.
QString RoundTripText(double value, QChar decimalSeparator);

// Applies an edit mask "mask;keepLiterals;blank" to text as stored (without literals): mask characters
// '0' '9' 'L' 'l' 'A' 'a' 'C' 'c' '#' take the text's characters in order and a longer text is cut, ':' becomes
// the time separator, and every other character ('/' too) is a literal shown as it is. A short text is filled
// with the blank character (a space when the mask gives none): at the front with '!', else at the end.
// keepLiterals is not looked at. The result is what a masked display shows.
QString FormatMaskText(const QString& editMask, const QString& text, QChar timeSeparator);

/*
 * Turns doubles into display text by working on decimal digit strings rather than floating
 * arithmetic: Expand writes a value through std::to_chars as digits and a power of ten.
 * FormatFloat picks the positive, negative or zero section, parses it into a TFormatSection,
 * rounds with RoundToDecimals and lays out groups and decimals in ApplySection. FloatToStr,
 * ExponentText and RoundTripText give the general forms, the locale helpers read QLocale, and
 * FormatMaskText fills an edit mask on its own.
 */
#include "uDisplayFormat.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// The decimal digits and power of ten of a value to n significant digits: |value| = 0.d1d2...dn * 10^exponent.
struct TDecimalExpansion {
    // For 123.45 at 5 digits, to_chars writes "1.2345e+02": Digits "12345", and Exponent 3, since
    // d.ddd times 10^e equals 0.dddd times 10^(e+1).
    std::string Digits; // n digits, first nonzero unless the value is zero
    int Exponent = 0;
    bool Negative = false;
};

TDecimalExpansion Expand(double value, int significantDigits) {
    TDecimalExpansion expansion;
    // The exact expansion, rounded once to the digits asked for; std::to_chars never follows the C library's
    // locale, which the application object sets from the desktop's (a German desktop writes "1,5").
    char text[64];
    // Scientific precision counts the digits after the point, so it is one less than the
    // significant digits asked for.
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, significantDigits - 1);
    if (error != std::errc()) {
        return expansion; // cannot happen: at most 18 digits are asked for
    }
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    std::size_t p = 0;
    if (written[p] == '-') {
        expansion.Negative = true;
        ++p;
    }
    for (; p < written.size() && written[p] != 'e'; ++p) {
        if (written[p] != '.') {
            expansion.Digits += written[p];
        }
    }
    int exponent = 0;
    if (p < written.size()) {
        std::string_view power = written.substr(p + 1);
        if (!power.empty() && power.front() == '+') {
            power.remove_prefix(1); // from_chars takes a '-' but no '+'
        }
        std::from_chars(power.data(), power.data() + power.size(), exponent);
    }
    expansion.Exponent = exponent + 1;
    if (expansion.Digits.find_first_not_of('0') == std::string::npos) {
        // Zero is written with exponent 0, which would give Exponent 1; setting it to 0 gives zero
        // no integer digits in RoundToDecimals.
        expansion.Exponent = 0;
    }
    return expansion;
}

// |value| rounded half away from zero to `decimals` places: integer digits and decimal digits.
void RoundToDecimals(double value, int decimals, std::string& integerDigits, std::string& decimalDigits) {
    const TDecimalExpansion expansion = Expand(std::fabs(value), 18);
    // Digit i of the expansion stands for 10^(Exponent - 1 - i).
    std::string digits; // all digits from 10^(intCount-1) down to 10^-decimals
    const int intCount = std::max(expansion.Exponent, 0);
    // Positions outside the expansion, above its first digit or past its last, are filled with
    // '0'.
    for (int power = intCount - 1; power >= -decimals; --power) {
        const int index = expansion.Exponent - 1 - power;
        digits += (index >= 0 && index < static_cast<int>(expansion.Digits.size())) ? expansion.Digits[index] : '0';
    }
    // For 0.125 at 2 decimals: Exponent 0, digits "12", the dropped digit at index 2 is '5', so
    // the result is "" and "13".
    const int firstDropped = expansion.Exponent + decimals; // index of the 10^-(decimals+1) digit
    const bool roundUp = firstDropped >= 0 && firstDropped < static_cast<int>(expansion.Digits.size()) &&
                         expansion.Digits[firstDropped] >= '5';
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        // The carry runs through trailing nines, and when every digit was 9 a leading '1' is
        // added: 99.5 at 0 decimals gives "99", then "00", then "100".
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
        }
    }
    // Counted from the end, since a carry may have made the digit string one longer.
    const std::size_t integerCount = digits.size() - static_cast<std::size_t>(decimals);
    integerDigits = digits.substr(0, integerCount);
    decimalDigits = digits.substr(integerCount);
    // Leading zeros are dropped, all of them for a value below 1 (min guards against npos);
    // ApplySection pads back to MinIntegerDigits.
    integerDigits.erase(0, std::min(integerDigits.find_first_not_of('0'), integerDigits.size()));
}

// A parsed section: "$#,##0.0#" gives Prefix "$", Grouping, MinIntegerDigits 1, MinDecimals 1 and
// MaxDecimals 2.
struct TFormatSection {
    QString Prefix;
    QString Suffix;
    bool Grouping = false;
    int MinIntegerDigits = 0;
    int MinDecimals = 0;
    int MaxDecimals = 0;
};

TFormatSection ParseSection(const QString& section) {
    TFormatSection parsed;
    const auto isPlaceholder = [](QChar c) {
        return c == u'0' || c == u'#' || c == u'.' || c == u',';
    };
    qsizetype first = 0;
    // Prefix and suffix are the text before the first and after the last placeholder; other
    // characters between them are skipped by the loop below, and a '#' before the point or a ','
    // after it changes nothing.
    while (first < section.size() && !isPlaceholder(section[first])) {
        ++first;
    }
    qsizetype last = section.size();
    while (last > first && !isPlaceholder(section[last - 1])) {
        --last;
    }
    parsed.Prefix = section.left(first);
    parsed.Suffix = section.mid(last);
    bool afterPoint = false;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = section[i];
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',' && !afterPoint) {
            parsed.Grouping = true;
        } else if (c == u'0') {
            if (afterPoint) {
                // A '0' after a '#' makes every decimal up to it required: "0.#0" gives
                // MinDecimals 2 and MaxDecimals 2.
                parsed.MinDecimals = ++parsed.MaxDecimals;
            } else {
                ++parsed.MinIntegerDigits;
            }
        } else if (c == u'#' && afterPoint) {
            ++parsed.MaxDecimals;
        }
    }
    return parsed;
}

QString ApplySection(const TFormatSection& section, double magnitude, const TNumberSeparators& separators) {
    std::string integerDigits;
    std::string decimalDigits;
    // Rounds once at MaxDecimals, then drops optional trailing zeros down to MinDecimals: 1.5 with
    // "0.0#" rounds to "1" and "50" and shows "1.5".
    RoundToDecimals(magnitude, section.MaxDecimals, integerDigits, decimalDigits);
    while (static_cast<int>(integerDigits.size()) < section.MinIntegerDigits) {
        integerDigits.insert(integerDigits.begin(), '0');
    }
    while (static_cast<int>(decimalDigits.size()) > section.MinDecimals && decimalDigits.back() == '0') {
        decimalDigits.pop_back();
    }
    QString result = section.Prefix;
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        // A separator goes before a digit when the digits left, counting it, are a multiple of
        // three: "1234567" gets one at i 1 and i 4, giving 1,234,567.
        if (section.Grouping && i > 0 && (integerDigits.size() - i) % 3 == 0) {
            result += separators.Group;
        }
        result += QChar(integerDigits[i]);
    }
    if (!decimalDigits.empty()) {
        result += separators.Decimal;
        result += QString::fromLatin1(decimalDigits.c_str());
    }
    return result + section.Suffix;
}

// True when the text at that many decimals would show only zeros, by the same rounding
// ApplySection uses.
bool RoundsToZero(double magnitude, int decimals) {
    std::string integerDigits;
    std::string decimalDigits;
    RoundToDecimals(magnitude, decimals, integerDigits, decimalDigits);
    return integerDigits.empty() && decimalDigits.find_first_not_of('0') == std::string::npos;
}

} // namespace

TNumberSeparators NumberSeparatorsOf(const QLocale& locale) {
    TNumberSeparators separators;
    // Only the first character is kept, so a separator written with more than one character is
    // shortened.
    if (!locale.decimalPoint().isEmpty()) {
        separators.Decimal = locale.decimalPoint().front();
    }
    if (!locale.groupSeparator().isEmpty()) {
        separators.Group = locale.groupSeparator().front();
    }
    return separators;
}

QChar TimeSeparatorOf(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    for (const QChar c : format) {
        // "HH:mm" gives ':' and "h.mm" gives '.'; a format of only letters, spaces and quotes
        // falls back to ':'.
        if (!c.isLetter() && !c.isSpace() && c != u'\'') {
            return c;
        }
    }
    return u':';
}

QString ShortDateFormat(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString widened;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
        } else if (c == u'y' && !quoted) {
            qsizetype run = 1;
            while (i + run < format.size() && format[i + run] == u'y') {
                ++run;
            }
            // Outside quotes, a run shorter than four ('y' or "yy") becomes "yyyy" and longer runs
            // stay; i then skips the rest of the run.
            widened += run < 4 ? QStringLiteral("yyyy") : format.mid(i, run);
            i += run - 1;
            continue;
        }
        widened += c;
    }
    return widened;
}

QString DateText(const QDate& date, const QLocale& locale, const QString& format) {
    QString text = locale.toString(date, format);
    const QString zero = locale.zeroDigit();
    // Only a zero digit held in one UTF-16 unit is mapped; the ten code points starting at it
    // become '0' to '9'.
    if (zero.size() == 1 && zero.front() != u'0') {
        const char16_t first = zero.front().unicode();
        for (QChar& c : text) {
            if (c.unicode() >= first && c.unicode() < first + 10) {
                c = QChar(u'0' + (c.unicode() - first));
            }
        }
    }
    return text;
}

TNumberSeparators SystemNumberSeparators() {
    return NumberSeparatorsOf(QLocale::system());
}

QChar SystemTimeSeparator() {
    return TimeSeparatorOf(QLocale::system());
}

QString FormatFloat(const QString& format, double value, const TNumberSeparators& separators) {
    // The negated test also sends NaN to FloatToStr.
    if (format.isEmpty() || !(std::fabs(value) < FormatLimit)) {
        return FloatToStr(value, separators.Decimal);
    }
    const QStringList sections = format.split(u';');
    const TFormatSection positive = ParseSection(sections[0]);
    const double magnitude = std::fabs(value);
    // The zero section is chosen by rounding at the positive section's decimals, whatever the
    // sign: -0.004 with "0.00;(0.00);nil" shows "nil", formatted from 0.
    if (sections.size() >= 3 && !sections[2].isEmpty() && RoundsToZero(magnitude, positive.MaxDecimals)) {
        return ApplySection(ParseSection(sections[2]), 0.0, separators);
    }
    if (value < 0) {
        if (sections.size() >= 2 && !sections[1].isEmpty()) {
            return ApplySection(ParseSection(sections[1]), magnitude, separators);
        }
        const QString text = ApplySection(positive, magnitude, separators);
        // No '-' on a value that shows only zeros, so -0.001 with "0.00" shows "0.00".
        return RoundsToZero(magnitude, positive.MaxDecimals) ? text : QStringLiteral("-") + text;
    }
    return ApplySection(positive, magnitude, separators);
}

QString FloatToStr(double value, QChar decimalSeparator) {
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    if (value == 0.0) {
        return QStringLiteral("0");
    }
    const TDecimalExpansion expansion = Expand(value, 15);
    std::string digits = expansion.Digits;
    // The value is nonzero, so at least one digit is not '0' and the erase keeps it.
    digits.erase(digits.find_last_not_of('0') + 1);
    const int exponent = expansion.Exponent; // value = 0.digits * 10^exponent
    QString text = expansion.Negative ? QStringLiteral("-") : QString();
    // Exponent -4 is 0.0000d, so 0.00001 still prints plainly as "0." with four zeros and "1";
    // 1e15 has Exponent 16 and takes the exponent form.
    if (exponent < -4 || exponent > 15) {
        return ExponentText(value, 15, decimalSeparator);
    }
    if (exponent <= 0) {
        text += QChar(u'0');
        text += decimalSeparator;
        text += QString(-exponent, u'0');
        return text + QString::fromLatin1(digits.c_str());
    }
    // 1500 has digits "15" and Exponent 4, and zeros fill it to "1500"; 12.5 has "125" and
    // Exponent 2, giving "12" and then ".5".
    for (int i = 0; i < exponent; ++i) {
        text += QChar(i < static_cast<int>(digits.size()) ? digits[i] : '0');
    }
    if (static_cast<int>(digits.size()) > exponent) {
        text += decimalSeparator;
        text += QString::fromLatin1(digits.c_str() + exponent);
    }
    return text;
}

QString ExponentText(double value, int significantDigits, QChar decimalSeparator) {
    if (!std::isfinite(value)) {
        return FloatToStr(value, decimalSeparator);
    }
    const TDecimalExpansion expansion = Expand(value, std::clamp(significantDigits, 1, 17));
    std::string digits = expansion.Digits;
    // For zero every digit is '0', npos + 1 wraps to 0, and max keeps one digit.
    digits.erase(std::max<std::size_t>(digits.find_last_not_of('0') + 1, 1));
    // d.ddd E exponent; the expansion's exponent counts the digits before the point of 0.ddd.
    QString text = expansion.Negative ? QStringLiteral("-") : QString();
    text += QChar(digits[0]);
    if (digits.size() > 1) {
        text += decimalSeparator;
        text += QString::fromLatin1(digits.c_str() + 1);
    }
    // Exponent - 1 turns 0.ddd back into d.ddd; zero's Exponent is 0, hence the separate "E0"
    // case.
    return text + QStringLiteral("E") + QString::number(value == 0.0 ? 0 : expansion.Exponent - 1);
}

QString RoundTripText(double value, QChar decimalSeparator) {
    if (!std::isfinite(value)) {
        return FloatToStr(value, decimalSeparator);
    }
    char text[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    if (error != std::errc()) {
        return FloatToStr(value, decimalSeparator); // cannot happen: 64 characters hold every double
    }
    // "1.2e+308" becomes "1.2E308", "5e-324" stays "5E-324".
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    const std::size_t e = written.find('e');
    QString result = QString::fromLatin1(written.substr(0, e).data(), static_cast<qsizetype>(e));
    result.replace(u'.', decimalSeparator);
    result += u'E';
    std::string_view exponent = written.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+') {
        exponent.remove_prefix(1);
    }
    return result + QString::fromLatin1(exponent.data(), static_cast<qsizetype>(exponent.size()));
}

QString FormatMaskText(const QString& editMask, const QString& text, QChar timeSeparator) {
    QString mask = editMask.section(u';', 0, 0);
    const QString blankField = editMask.section(u';', 2, 2);
    // The third field's first character is the blank; an empty third field means a space.
    const QChar blank = blankField.isEmpty() ? QChar(u' ') : blankField.front();
    const bool leadingBlanks = mask.startsWith(u'!');
    if (leadingBlanks) {
        mask.remove(0, 1);
    }
    static const QString placeholders = QStringLiteral("09LlAaCc#");
    int places = 0;
    for (const QChar c : mask) {
        places += placeholders.contains(c) ? 1 : 0;
    }
    QString filled = text.left(places);
    if (filled.size() < places) {
        // "!90:00;0; " with "930": four placeholders and one blank in front give " 930", shown as
        // " 9:30" with ':' as the time separator.
        const QString padding(places - filled.size(), blank);
        filled = leadingBlanks ? padding + filled : filled + padding;
    }
    QString result;
    qsizetype next = 0;
    for (const QChar c : mask) {
        if (placeholders.contains(c)) {
            // filled holds exactly one character per placeholder, so next never passes its end.
            result += filled[next++];
        } else if (c == u':') {
            result += timeSeparator;
        } else {
            result += c;
        }
    }
    return result;
}

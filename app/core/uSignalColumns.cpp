/*
 * Derives column names, price formats, cell numbers and table field definitions from the constant
 * SignalColumns array.
 */
#include "uSignalColumns.h"

#include <algorithm>
#include <optional>
#include <string_view>

QStringList SignalColumnNames() {
    QStringList names;
    for (const TSignalColumn& column : SignalColumns) {
        names << QString::fromLatin1(column.Name);
    }
    return names;
}

TPriceFormat PriceFormat(int decimals) {
    const bool hasDecimals = decimals >= 1;
    // For decimals 2, fraction is "00", which gives ",0.00;-,0.00" and "###,##0.00". For 0,
    // EditDecimals is 4 and DisplayFormat is empty. For 7, EditDecimals stays 7 while the formats
    // show four places.
    const QString fraction(hasDecimals ? std::min(decimals, 4) : 4, u'0');
    return {.EditDecimals = hasDecimals ? decimals : 4,
            .EditFormat = QStringLiteral(",0.%1;-,0.%1").arg(fraction),
            .DisplayFormat = hasDecimals ? QStringLiteral("###,##0.") + fraction : QString()};
}

QString ShortTextString(const TShortText& field) {
    const std::optional<std::string_view> text = ReadShortText(field);
    // An invalid length byte gives nullopt and so an empty string.
    return text ? QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

double AsDouble(const TFieldValue& value) {
    if (const double* number = std::get_if<double>(&value)) {
        return *number;
    }
    if (const qint64* integer = std::get_if<qint64>(&value)) {
        return static_cast<double>(*integer);
    }
    // Any other alternative, such as an empty value, counts as 0.
    return 0.0;
}

void DefineSignalColumns(TMemTable& table) {
    // Clearing first means a second call does not define the columns twice.
    table.ClearFields();
    for (const TSignalColumn& column : SignalColumns) {
        table.AddField(SignalFieldDef(column));
    }
}

#include "uSignalColumns.h"

#include <algorithm>

QStringList SignalColumnNames() {
    QStringList names;
    for (const TSignalColumn& column : SignalColumns) {
        names << QString::fromLatin1(column.Name);
    }
    return names;
}

QString PriceDisplayFormat(int decimals) {
    if (decimals <= 0) {
        return {};
    }
    return QStringLiteral("###,##0.0000").left(std::min(decimals, 4) + 8);
}

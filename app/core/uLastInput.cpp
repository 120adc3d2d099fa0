/*
 * Records the six prices last entered for a pair into an INI section named after the pair. The
 * keys and record fields come from the column table, in the order LastInputColumns lists them. The
 * file lies in the platform's application config folder, which is created on demand.
 */
#include "uLastInput.h"

#include "TIniFile.h"
#include "TSignalRec.h"
#include "uDisplayFormat.h"
#include "uSignalColumns.h"

#include <QDir>
#include <QList>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace {

// The columns the file holds, in the order they are written; their keys come with the columns.
constexpr std::array<TSignalColumnId, 6> LastInputColumns{TSignalColumnId::Highest, TSignalColumnId::Current,
                                                          TSignalColumnId::Lowest,  TSignalColumnId::Price24,
                                                          TSignalColumnId::Price48, TSignalColumnId::Price64};

} // namespace

QString LastInputFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty()) {
        return {};
    }
    QDir().mkpath(folder);
    return folder + QStringLiteral("/fxlastin.ini");
}

void WriteLastInputFile(const TSignalRec& entered) {
    const QString section = ShortTextString(entered.Currency);
    const QString path = LastInputFilePath();
    if (section.isEmpty() || path.isEmpty()) {
        return;
    }
    // The user's decimal separator is used, so each value is written as the user would type it.
    const QChar decimal = SystemNumberSeparators().Decimal;
    QList<std::pair<QString, QString>> values;
    for (const TSignalColumnId id : LastInputColumns) {
        const TSignalColumn& column = SignalColumn(id);
        // The pointer to member picks this column's record field, so the value and its key both
        // come from the same SignalColumns entry.
        values.append({QString::fromLatin1(column.LastInputKey), FloatToStr(entered.*column.Number, decimal)});
    }
    // All six values go in through one WriteStrings call.
    TIniFile(path).WriteStrings(section, values);
}

#include "uLastInput.h"

#include "TIniFile.h"
#include "TSignalRec.h"
#include "uDM.h"
#include "uDisplayFormat.h"
#include "uSignalColumns.h"

#include <QDir>
#include <QList>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace {

struct TLastInputKey {
    const char* Key;
    TSignalColumnId Column;
};

// In the order they are written.
constexpr std::array<TLastInputKey, 6> LastInputKeys{{
    {"HIGH24", TSignalColumnId::Highest},
    {"CURRENT", TSignalColumnId::Current},
    {"LOW24", TSignalColumnId::Lowest},
    {"PRICE24", TSignalColumnId::Price24},
    {"PRICE48", TSignalColumnId::Price48},
    {"PRICE64", TSignalColumnId::Price64},
}};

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
    const QChar decimal = SystemNumberSeparators().Decimal;
    QList<std::pair<QString, QString>> values;
    for (const TLastInputKey& key : LastInputKeys) {
        values.append({QString::fromLatin1(key.Key), FloatToStr(entered.*SignalColumn(key.Column).Number, decimal)});
    }
    TIniFile(path).WriteStrings(section, values);
}

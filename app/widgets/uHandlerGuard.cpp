#include "uHandlerGuard.h"

#include "uMessageBox.h"

#include <QApplication>

void ShowHandlerFailure(const QString& message) noexcept {
    try {
        ShowMessageBox(QApplication::activeWindow(),
                       {TMessageKind::Error, QStringLiteral("Error"), message, {TMessageButton::Ok}});
    } catch (...) {
        // Nothing is left to tell the user with; the handler has ended and the program goes on.
    }
}

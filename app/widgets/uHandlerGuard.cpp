/*
 * Shows a handler failure's message over the currently active window.
 */
#include "uHandlerGuard.h"

#include "uMessageBox.h"

#include <QApplication>

void ShowHandlerFailure(const QString& message) noexcept {
    PresentHandlerFailure(QApplication::activeWindow(), message);
}

/*
 * Filters key presses application-wide, passing those whose target widget lies in FWindow to the
 * handler; the handler's answer decides whether the event is consumed.
 */
#include "TKeyPreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

TKeyPreview::TKeyPreview(QWidget& window, THandler handler) : FWindow(window), FHandler(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
}

TKeyPreview::~TKeyPreview() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Non-widget targets and widgets of other windows pass through untouched.
    if (widget == nullptr || widget->window() != &FWindow) {
        return false;
    }
    return FHandler(widget, static_cast<QKeyEvent*>(event));
}

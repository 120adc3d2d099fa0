/*
 * Filters the shortcut events sent to the given buttons. When Qt marks a key as ambiguous because
 * several buttons share it, the first enabled and visible button in list order whose mnemonic
 * matches the key is clicked.
 */
#include "TSharedAccessKeys.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcutEvent>

#include <utility>

TSharedAccessKeys::TSharedAccessKeys(QList<QPushButton*> buttons, QObject* parent)
    : QObject(parent), FButtons(std::move(buttons)) {
    for (QPushButton* button : FButtons) {
        button->installEventFilter(this);
    }
}

bool TSharedAccessKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::Shortcut) {
        return false;
    }
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    // Keys held by only one button are left to Qt's own handling.
    if (!shortcut->isAmbiguous()) {
        return false;
    }
    for (QPushButton* button : FButtons) {
        if (button->isEnabled() && button->isVisible() && QKeySequence::mnemonic(button->text()) == shortcut->key()) {
            button->animateClick();
            // Returning true consumes the event, so Qt does not also move the focus.
            return true;
        }
    }
    return false;
}

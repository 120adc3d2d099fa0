#pragma once

// Access keys that several buttons share ("&Start" and "&Save"): the key presses the first of them, in the
// order given, that can be pressed. Qt alone would only move the focus between them.

#include <QList>
#include <QObject>

class QPushButton;

class TSharedAccessKeys : public QObject {
    Q_OBJECT
public:
    // Watches the buttons' shortcut events; the buttons must outlive this object (a common parent does it).
    TSharedAccessKeys(QList<QPushButton*> buttons, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPushButton*> FButtons;
};

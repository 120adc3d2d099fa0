#pragma once

// A date edit whose Tab goes to the next control, not to the next part of the date: the day, month and year
// are reached with the arrow keys, as in the platform's date pickers.

#include <QDateEdit>

class TDateEdit : public QDateEdit {
    Q_OBJECT
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override;
};

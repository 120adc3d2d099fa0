#include "TDateEdit.h"

bool TDateEdit::focusNextPrevChild(bool next) {
    // Skips QDateTimeEdit's own handling, which would step through the date's sections.
    return QWidget::focusNextPrevChild(next);
}

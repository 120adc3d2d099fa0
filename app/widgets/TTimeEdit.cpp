/*
 * Keeps the four time places in FPlaces as the one record of the edit's content, and rebuilds the
 * line edit's text from them through ShowPlaces after each change. QLineEdit's own handling is
 * used only for cursor movement, selection and copy. Typing, cutting, pasting, Backspace and
 * Delete all become place edits through TypeCharacter and ClearSelection, which map display
 * positions to places with PlaceAtOrAfter and PositionOf around the separator. FOldPlaces holds
 * what Escape restores; it is taken on focus entry and in SetTimeText. Leaving after a change with
 * a required place unfilled is refused by RefuseExit, run at once from ValidateEdit or queued from
 * focusOutEvent, and FRefusePending keeps those two paths from refusing twice.
 */
#include "TTimeEdit.h"

#include "uDisplayFormat.h"
#include "uMessageBox.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace {

// Marks a place the user has not filled: it is shown as it is, and TimeText reads it as a blank.
constexpr QChar Unfilled = u'_';
constexpr QChar Blank = u' ';
// Display index of the separator in the five-character text; the places sit at positions 0, 1, 3
// and 4.
constexpr int SeparatorPosition = 2;
constexpr int OptionalPlace = 0; // the first hour place may stay blank

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

TTimeEdit::TTimeEdit(QWidget* parent) : QLineEdit(parent), FSeparator(SystemTimeSeparator()) {
    FPlaces.fill(Unfilled);
    FOldPlaces = FPlaces;
    // Four places plus the separator.
    setMaxLength(PlaceCount + 1);
    setAcceptDrops(false);
    // The context menu would paste, delete and undo past the places.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Input-method composition would insert text without going through the place handling, so it
    // is turned off here, and inputMethodEvent ignores whatever still arrives.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Starts with every place unfilled and the cursor at the start.
    ShowPlaces(0);
}

// Positions 0 and 1 are the hour places, the separator at 2 belongs to the place after it, and 3
// to 5 map to places 2 to 4. A negative position gives 0, and position 5 (the end) gives
// PlaceCount.
int TTimeEdit::PlaceAtOrAfter(int position) {
    if (position <= 1) {
        return std::max(position, 0);
    }
    return position <= SeparatorPosition ? 2 : std::min(position - 1, PlaceCount);
}

QString TTimeEdit::TimeText() const {
    QString text;
    for (const QChar c : FPlaces) {
        text += c == Unfilled ? Blank : c;
    }
    // Only leading blanks are dropped: the places "12__" give "12" followed by two blanks.
    qsizetype first = 0;
    while (first < text.size() && text[first] == Blank) {
        ++first;
    }
    return text.mid(first);
}

void TTimeEdit::SetTimeText(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        // Both ':' and the user's separator are skipped. Every other character is kept and takes
        // up a place.
        if (c != u':' && c != FSeparator) {
            digits += c;
        }
    }
    digits = digits.left(PlaceCount);
    if (digits.isEmpty()) {
        FPlaces.fill(Unfilled);
    } else {
        // The "!" of the mask: a short text fills the last places.
        digits = QString(PlaceCount - digits.size(), Blank) + digits;
        for (int i = 0; i < PlaceCount; ++i) {
            // A character that is neither a digit nor a blank leaves its place unfilled: "9a30"
            // gives the places 9, _, 3, 0.
            FPlaces[i] = (IsDigit(digits[i]) || digits[i] == Blank) ? digits[i] : Unfilled;
        }
    }
    // The loaded places become what Escape restores.
    FOldPlaces = FPlaces;
    FModified = false;
    ShowPlaces(0);
}

bool TTimeEdit::IsComplete() const {
    for (int i = 0; i < PlaceCount; ++i) {
        if (i != OptionalPlace && !IsDigit(FPlaces[i])) {
            return false;
        }
    }
    return true;
}

void TTimeEdit::ShowPlaces(int cursorPosition) {
    const QString shown = QString(FPlaces[0]) + FPlaces[1] + FSeparator + FPlaces[2] + FPlaces[3];
    if (text() != shown) {
        setText(shown);
    }
    setCursorPosition(cursorPosition);
}

void TTimeEdit::ClearSelection() {
    if (!hasSelectedText()) {
        return;
    }
    const int start = selectionStart();
    const int end = start + static_cast<int>(selectedText().size());
    for (int position = start; position < end; ++position) {
        // The separator position holds no place, and every other selected position unfills its
        // place. Selecting "9:3" from position 1 clears places 1 and 2.
        if (position != SeparatorPosition) {
            FPlaces[PlaceAtOrAfter(position)] = Unfilled;
        }
    }
    FModified = true;
    ShowPlaces(start);
}

bool TTimeEdit::TypeCharacter(QChar c) {
    const int position = cursorPosition();
    const int place = PlaceAtOrAfter(position);
    if (IsDigit(c) || (c == Blank && place == OptionalPlace)) {
        // With the cursor at the end (position 5) there is no place left to write to, so the
        // character is refused.
        if (place >= PlaceCount) {
            return false;
        }
        FPlaces[place] = c;
        FModified = true;
        // Moves past the written place and hops over the separator: after place 1 the cursor goes
        // to 3, not 2.
        const int next = PositionOf(place) + 1;
        ShowPlaces(next == SeparatorPosition ? next + 1 : next);
        return true;
    }
    if (c == u':' || c == u'.' || c == FSeparator) {
        // The separator ends the hours: a single hour digit moves to the second place ("9:" is " 9:").
        if (place <= 1) {
            // After typing "9" with the cursor at 1, place 0 holds 9 and place 1 is unfilled; the
            // separator turns this into " 9" and jumps to the minutes.
            if (place == 1 && IsDigit(FPlaces[0]) && !IsDigit(FPlaces[1])) {
                FPlaces[1] = FPlaces[0];
                FPlaces[0] = Blank;
                FModified = true;
            }
            ShowPlaces(SeparatorPosition + 1);
            return true;
        }
        // With the cursor among the minutes, a separator is refused unless it comes right after
        // the separator, where it is accepted and changes nothing.
        return position == SeparatorPosition + 1; // typed right after the separator: nothing to do
    }
    return false;
}

void TTimeEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // A changed edit takes Escape to abandon its changes; an unchanged one leaves it to the dialog.
        if (!FModified) {
            // Ignoring the key lets it travel on to the parent.
            event->ignore();
            return;
        }
        // Goes back to the places held since focus entry or the last SetTimeText, all selected.
        FPlaces = FOldPlaces;
        FModified = false;
        ShowPlaces(0);
        selectAll();
        return;
    }
    // Keys that only move, select or copy are left to QLineEdit, which does not change the text,
    // so they also work when the edit is read-only.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
        event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        // Copies through QLineEdit, then unfills the places instead of removing characters, so the
        // other places keep their positions.
        copy();
        ClearSelection();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        ClearSelection();
        // The pasted text is typed character by character. The first refused character beeps and
        // stops the paste, and what was typed before it stays.
        for (const QChar c : QGuiApplication::clipboard()->text()) {
            if (!TypeCharacter(c)) {
                Beep();
                break;
            }
        }
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (hasSelectedText()) {
            ClearSelection();
            return;
        }
        int position = cursorPosition();
        if (key == Qt::Key_Backspace) {
            // Steps left over the separator: from position 3 it clears place 1 and leaves the
            // cursor at 1, and at position 0 it does nothing.
            do {
                --position;
            } while (position == SeparatorPosition);
            if (position < 0) {
                return;
            }
        }
        // Delete clears the place at or after the cursor and keeps the cursor where it is; at the
        // end there is no place, so nothing happens.
        const int place = PlaceAtOrAfter(position);
        if (place < PlaceCount) {
            FPlaces[place] = Unfilled;
            FModified = true;
            ShowPlaces(key == Qt::Key_Backspace ? position : cursorPosition());
        }
        return;
    }
    const QString typed = event->text();
    // Keys with no printable text, or pressed with Ctrl, Alt or Meta, are ignored so that they
    // reach shortcuts and the parent.
    if (typed.isEmpty() || !typed.front().isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->ignore();
        return;
    }
    // State for rolling back a refused key, including the selection that ClearSelection is about
    // to remove.
    const TPlaces before = FPlaces;
    const bool modifiedBefore = FModified;
    const int selectionFrom = hasSelectedText() ? selectionStart() : -1;
    const int selectionLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const int cursorBefore = cursorPosition();
    // Typing over a selection first unfills it and puts the cursor at its start.
    ClearSelection();
    for (const QChar c : typed) {
        if (!TypeCharacter(c)) {
            // A refused key changes nothing, not even the selection.
            FPlaces = before;
            FModified = modifiedBefore;
            ShowPlaces(cursorBefore);
            if (selectionFrom >= 0) {
                setSelection(selectionFrom, selectionLength);
            }
            Beep();
            return;
        }
    }
}

void TTimeEdit::inputMethodEvent(QInputMethodEvent* event) {
    event->ignore();
}

void TTimeEdit::focusInEvent(QFocusEvent* event) {
    // Coming back after a refused exit, from a popup or from another window, the edit is still being edited
    // and keeps what Escape brings back.
    const Qt::FocusReason reason = event->reason();
    // Any other focus entry takes the current places as the state Escape brings back.
    if (!FRefusePending && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
        FOldPlaces = FPlaces;
        FModified = false;
    }
    QLineEdit::focusInEvent(event);
}

void TTimeEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        return;
    }
    if (FModified && !IsComplete() && !FRefusePending) {
        // The focus has already moved on; it comes back once the focus change has been handled, which also
        // releases a button that the mouse pressed to leave the edit.
        FRefusePending = true;
        QTimer::singleShot(0, this, &TTimeEdit::RefuseExit);
    }
}

bool TTimeEdit::ValidateEdit() {
    if (!FModified || IsComplete()) {
        return true;
    }
    // Called while a refusal is already pending, it answers false without showing the message a
    // second time.
    if (!FRefusePending) {
        FRefusePending = true;
        RefuseExit();
    }
    return false;
}

void TTimeEdit::RefuseExit() {
    // Checked again when the queued call runs, since in the meantime the places may have been
    // completed or reloaded, or the edit hidden or disabled; in those cases the exit is let
    // through.
    if (!FModified || IsComplete() || !isVisible() || !isEnabled()) {
        FRefusePending = false;
        return;
    }
    // Focus is set both before and after the message, so the edit holds it whatever the message
    // box did with focus. FRefusePending, still set until the end, keeps these focus entries from
    // taking a new Escape snapshot.
    setFocus(Qt::OtherFocusReason);
    PresentInvalidInput(window());
    setFocus(Qt::OtherFocusReason);
    // Place 0 is optional, so the search starts at place 1: the places " 9_5" put the cursor at
    // position 3, on place 2.
    int firstUnfilled = 1;
    while (firstUnfilled < PlaceCount && IsDigit(FPlaces[firstUnfilled])) {
        ++firstUnfilled;
    }
    setCursorPosition(PositionOf(std::min(firstUnfilled, PlaceCount - 1)));
    FRefusePending = false;
}

/*
 * Keeps the edit's plain text in FText, apart from what the line edit shows. Focus sets FEditing:
 * ShowText then shows FText itself, or FText's value through the display format, setting FShowing
 * so the textChanged hook ignores its own writes. User edits reach FText through that hook
 * (StoreText), after keyPressEvent or the validator has mapped '.' and ',' to the decimal
 * separator and checked IsTypeable. Setters write FText directly and emit Changed; FSetValue keeps
 * an exact set value so that Reformat rounds from it.
 */
#include "TNumEdit.h"

#include "uMessageBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace {

bool IsDecimalKey(QChar c, QChar decimalSeparator) {
    // Both keys count whatever the locale, so the keypad's '.' works where the separator is ','.
    return c == u'.' || c == u',' || c == decimalSeparator;
}

// "." and "," stand for the user's decimal separator, whichever key the user's keyboard has for it.
void UseDecimalSeparator(QString& text, QChar decimalSeparator) {
    for (QChar& c : text) {
        if (IsDecimalKey(c, decimalSeparator)) {
            c = decimalSeparator;
        }
    }
}

// Guards the text against what does not come through keyPressEvent (paste, undo): what could not be typed
// is refused, and "." or "," become the user's decimal separator as when typed.
class TNumValidator : public QValidator {
public:
    explicit TNumValidator(TNumEdit* edit) : QValidator(edit), FEdit(edit) {}

    // Rewrites input in place before checking, so a pasted "1.5" becomes "1,5" where ',' is the
    // separator; a paste that breaks IsTypeable is Invalid and leaves the old text.
    State validate(QString& input, int& /*pos*/) const override {
        const QChar decimal = SystemNumberSeparators().Decimal;
        UseDecimalSeparator(input, decimal);
        return TNumEdit::IsTypeable(input, FEdit->Decimals(), decimal) ? Acceptable : Invalid;
    }

private:
    TNumEdit* FEdit;
};

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAcceptDrops(false);
    setMaxLength(MaxTextLength);
    setValidator(new TNumValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only user edits made while the plain text is shown reach FText.
        if (!FShowing && FEditing) {
            StoreText(text);
        }
    });
    // FEditing starts false, so the formatted value of the empty text is shown.
    ShowText();
}

bool TNumEdit::IsTypeable(const QString& text, int decimals, QChar decimalSeparator) {
    bool separatorSeen = false;
    int decimalsSeen = 0;
    int integerDigits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A minus counts only as the first character.
        if (c == u'-' && i == 0) {
            continue;
        }
        // With zero decimals a separator is refused; a second one fails as a non-digit.
        if (c == decimalSeparator && !separatorSeen && decimals > 0) {
            separatorSeen = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            return false;
        }
        // Counts each digit on its side of the separator. Example with 2 decimals: "-12,345" fails
        // at the third decimal, and a sixteenth integer digit fails too.
        if (separatorSeen ? ++decimalsSeen > decimals : ++integerDigits > MaxIntegerDigits) {
            return false;
        }
    }
    return true;
}

double TNumEdit::ParseValue(const QString& text, const TNumberSeparators& separators) {
    QString number;
    for (const QChar c : text.trimmed()) {
        // Group separators are dropped first, so where the group separator is ',' a ',' is removed
        // rather than read as a decimal point.
        if (c == separators.Group) {
            continue;
        }
        number += IsDecimalKey(c, separators.Decimal) ? QChar(u'.') : c;
    }
    if (number.isEmpty()) {
        return 0.0;
    }
    bool ok = false;
    // The C locale reads '.' as the decimal point; any other leftover, such as a letter or a
    // second point, makes ok false and gives 0.
    const double value = QLocale::c().toDouble(number, &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString TNumEdit::PlainText(double value, int decimals, QChar decimalSeparator) {
    if (!std::isfinite(value)) {
        return {};
    }
    // Written as a negated test; value is finite here, and from FormatLimit up the fixed-decimals
    // format gives way to RoundTripText.
    if (!(std::fabs(value) < FormatLimit)) {
        return RoundTripText(value, decimalSeparator);
    }
    // With 2 decimals the format is "0.##".
    const QString format = QStringLiteral("0.") + QString(decimals, u'#');
    TNumberSeparators separators;
    separators.Decimal = decimalSeparator;
    const QString text = FormatFloat(format, value, separators);
    // A value that formats as "0", such as 0.004 with 2 decimals, becomes empty.
    return text == QStringLiteral("0") ? QString() : text;
}

double TNumEdit::Value() const {
    // Parses FText, not the shown text, so the value holds whether or not the edit has focus.
    return ParseValue(FText, SystemNumberSeparators());
}

void TNumEdit::SetValue(double value) {
    const QString text = PlainText(value, FDecimals, SystemNumberSeparators().Decimal);
    FText = text;
    FSetValue = value;
    ShowText();
    // A set always raises the change event, also when the text stays the same, so that whoever follows the
    // value (the chart, the buttons) sees every set.
    emit Changed();
}

void TNumEdit::SetDecimals(int decimals) {
    FDecimals = std::clamp(decimals, 0, 15);
    Reformat();
}

void TNumEdit::SetDisplayFormat(const QString& format) {
    FDisplayFormat = format;
    Reformat();
}

void TNumEdit::SetEditText(const QString& text) {
    // An explicit text drops the remembered value: later decimal changes round the parsed text
    // instead.
    FSetValue.reset();
    if (text != FText) {
        FText = text;
        ShowText();
        emit Changed();
    }
}

void TNumEdit::Reformat() {
    // The remembered set value when there is one, else the value of the current text.
    const double value = FSetValue.value_or(Value());
    const QString text = PlainText(value, FDecimals, SystemNumberSeparators().Decimal);
    if (text != FText) {
        FText = text;
        ShowText();
        emit Changed();
    } else {
        // Reshown even when FText stays, since a new display format changes the unfocused view.
        ShowText();
    }
}

void TNumEdit::StoreText(const QString& text) {
    FSetValue.reset();
    if (text != FText) {
        FText = text;
        emit Changed();
    }
}

void TNumEdit::ShowText() {
    const QString shown = FEditing ? FText : FormatFloat(FDisplayFormat, Value(), SystemNumberSeparators());
    if (text() != shown) {
        FShowing = true;
        setText(shown);
        FShowing = false;
    }
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    // The plain text goes in before QLineEdit sees the focus, so that a Tab selects all of it.
    FEditing = true;
    ShowText();
    QLineEdit::focusInEvent(event);
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu or another window takes the focus only for a while: the user is still editing.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        FEditing = false;
        ShowText();
    }
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool isCharacter = !typed.isEmpty() && typed.front().isPrint() &&
                             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Non-printing keys, shortcuts and read-only edits take the normal path: cursor moves,
    // Backspace, and Ctrl+V, whose paste the validator checks.
    if (!isCharacter || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar decimal = SystemNumberSeparators().Decimal;
    QString entered = typed;
    UseDecimalSeparator(entered, decimal);
    // Builds the text the key would leave, typed over the selection or inserted at the cursor.
    // Example: "12" with the cursor at 2 and ',' as separator, typing '.' gives "12,".
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype length = hasSelectedText() ? selectedText().size() : 0;
    const QString after = QString(text()).replace(from, length, entered);
    if (!IsTypeable(after, FDecimals, decimal)) {
        // Accepted after the beep, so the refused key goes no further.
        Beep();
        event->accept();
        return;
    }
    // Resends the key carrying the mapped text, so QLineEdit inserts the user's separator rather
    // than the key pressed.
    QKeyEvent mapped(event->type(), event->key(), event->modifiers(), entered, event->isAutoRepeat(),
                     static_cast<ushort>(event->count()));
    QLineEdit::keyPressEvent(&mapped);
    event->setAccepted(mapped.isAccepted());
}

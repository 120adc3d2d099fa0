// The price edit and the time edit on their own: values, texts, typing and leaving.

#include "GuiTestSupport.h"
#include "TNumEdit.h"
#include "TTimeEdit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

// Qt Test runs each private slot as a test function. A slot whose name ends in _data fills the
// rows that the slot of the same name reads with QFETCH, and cleanup runs after every test
// function.
class TestInputEdits : public QObject {
    Q_OBJECT

private:
    // A window with the edit under test and a plain edit to move the focus to.
    struct TWindow {
        // Held by value. The layout and both edits become its children, so resetting FWindow
        // deletes the whole window at once.
        QWidget Window;
        // Only a focus target. Moving the focus here makes the edit under test lose focus and run
        // its leaving logic.
        QLineEdit* Other = nullptr;
    };
    // Holds at most one window, replaced by each ShowInWindow call and dropped in cleanup, so a
    // failed test does not leave its window or focus to the next test.
    std::unique_ptr<TWindow> FWindow;

    // Builds a fresh window with the edit and Other, shows it and waits for it to become active.
    // It leaves the focus in Other. The returned pointer is owned by the window and dies with the
    // next ShowInWindow or with cleanup.
    template <typename TEdit> TEdit* ShowInWindow() {
        FWindow = std::make_unique<TWindow>();
        auto* layout = new QVBoxLayout(&FWindow->Window);
        auto* edit = new TEdit;
        layout->addWidget(edit);
        FWindow->Other = new QLineEdit;
        layout->addWidget(FWindow->Other);
        FWindow->Window.show();
        FWindow->Window.activateWindow();
        // The focus and key tests depend on an active window. qFatal ends the whole run instead of
        // letting them fail one by one for an unrelated reason.
        if (!QTest::qWaitForWindowActive(&FWindow->Window)) {
            qFatal("the test window did not become active");
        }
        // The edit starts without focus, so a later FocusByTab on it is a real focus change.
        FWindow->Other->setFocus(Qt::TabFocusReason);
        return edit;
    }

    // Tab is the focus reason under which a QLineEdit selects its whole text. QTRY_VERIFY keeps
    // processing events until the focus has arrived or its timeout passes.
    static void FocusByTab(QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
    }

private slots:
    void cleanup() { FWindow.reset(); }

    // Rows map a value set at N decimals to the plain text the edit holds. Zero, anything that
    // rounds to zero, NaN, infinity and subnormals all give an empty text. Values above 15 integer
    // digits keep an exponent text that reads back exactly.
    void numEditSetsPlainText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded to N") << 1.23456 << 2 << "1.23";
        QTest::newRow("half away from zero") << 2.345 << 2 << "2.35";
        QTest::newRow("trailing zeros dropped") << 1.5 << 4 << "1.5";
        QTest::newRow("no group separators") << 1234.5 << 2 << "1234.5";
        QTest::newRow("negative") << -0.25 << 2 << "-0.25";
        QTest::newRow("zero is empty") << 0.0 << 4 << "";
        QTest::newRow("rounds to zero") << -0.004 << 2 << "";
        QTest::newRow("no decimals") << 2.5 << 0 << "3";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 4 << "";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 4 << "";
        // Values no typed text reaches keep a text that reads back as themselves.
        QTest::newRow("beyond 15 integer digits") << 1.2e308 << 4 << "1.2E308";
        QTest::newRow("largest double") << -std::numeric_limits<double>::max() << 4 << "-1.7976931348623157E308";
        QTest::newRow("15 integer digits") << 999999999999999.0 << 2 << "999999999999999";
        QTest::newRow("subnormal") << 5e-324 << 4 << "";
    }

    void numEditSetsPlainText() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        TNumEdit edit;
        edit.SetDecimals(decimals);
        QSignalSpy changed(&edit, &TNumEdit::Changed);
        edit.SetValue(value);
        QCOMPARE(edit.EditText(), text);
        QCOMPARE(changed.count(), 1);
        // What was set reads back as the value rounded to N decimals.
        QCOMPARE(edit.Value(), text.isEmpty() ? 0.0 : text.toDouble());
        // Values at or above 1e15 in magnitude may not be rounded at all: either the text is empty
        // or it reads back as exactly the value that was set.
        QVERIFY(edit.Value() == 0.0 || edit.Value() == value || std::fabs(value) < 1e15);
    }

    // Rows for the static parser. Group characters are dropped, and a point is taken as the
    // decimal even where the comma is the decimal. Anything the parser cannot read, including
    // "inf" and "nan", gives 0.
    void numEditParsesText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QChar>("group");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "1.5" << QChar(u'.') << QChar(u',') << 1.5;
        QTest::newRow("group separator ignored") << "1,234.5" << QChar(u'.') << QChar(u',') << 1234.5;
        QTest::newRow("blanks around") << " 2.5 " << QChar(u'.') << QChar(u',') << 2.5;
        QTest::newRow("comma as decimal") << "1,5" << QChar(u',') << QChar(u'.') << 1.5;
        QTest::newRow("point as decimal where comma is") << "1.5" << QChar(u',') << QChar(u' ') << 1.5;
        QTest::newRow("point group where comma is decimal") << "1.234,5" << QChar(u',') << QChar(u'.') << 1234.5;
        QTest::newRow("empty") << "" << QChar(u'.') << QChar(u',') << 0.0;
        QTest::newRow("minus alone") << "-" << QChar(u'.') << QChar(u',') << 0.0;
        QTest::newRow("two separators") << "1.2.3" << QChar(u'.') << QChar(u',') << 0.0;
        QTest::newRow("letters") << "abc" << QChar(u'.') << QChar(u',') << 0.0;
        QTest::newRow("infinity") << "inf" << QChar(u'.') << QChar(u',') << 0.0;
        QTest::newRow("not a number") << "nan" << QChar(u'.') << QChar(u',') << 0.0;
    }

    // The separators are built here from the row, so the parser is tested apart from the locale
    // the program runs under.
    void numEditParsesText() {
        QFETCH(QString, text);
        QFETCH(QChar, decimal);
        QFETCH(QChar, group);
        QFETCH(double, value);
        TNumberSeparators separators;
        separators.Decimal = decimal;
        separators.Group = group;
        QCOMPARE(TNumEdit::ParseValue(text, separators), value);
    }

    // Without focus the edit shows its display format. With Tab focus it shows the plain text, all
    // of it selected. Leaving brings the format back. A new edit shows "0.0000" for zero.
    void numEditShowsDisplayFormatWithoutFocus() {
        TNumEdit* edit = ShowInWindow<TNumEdit>();
        QCOMPARE(edit->text(), QStringLiteral("0.0000")); // a new edit: N = 4, ",0.0000;-,0.0000"
        edit->SetDecimals(2);
        edit->SetDisplayFormat(QStringLiteral(",0.00;-,0.00"));
        edit->SetValue(1234.5);
        QCOMPARE(edit->text(), QStringLiteral("1,234.50"));
        FocusByTab(edit);
        QCOMPARE(edit->text(), QStringLiteral("1234.5"));
        QCOMPARE(edit->selectedText(), QStringLiteral("1234.5"));
        FocusByTab(FWindow->Other);
        QCOMPARE(edit->text(), QStringLiteral("1,234.50"));
        // Reading the format string, the part after the ';' is used for negatives, so -0.25 shows
        // with its minus and two decimals.
        edit->SetValue(-0.25);
        QCOMPARE(edit->text(), QStringLiteral("-0.25"));
    }

    // Changing the decimals rounds the value that was set, not its shown text. 1.12499 shows as
    // "1.125" at 4 decimals, and at 2 decimals gives "1.12", not the "1.13" that rounding "1.125"
    // would give. After SetEditText only the text is known, so that text is rounded instead.
    void numEditRoundsTheSetValueWhenDecimalsChange() {
        TNumEdit edit;
        edit.SetValue(1.12499); // "1.125" with the first 4 decimals
        QCOMPARE(edit.EditText(), QStringLiteral("1.125"));
        edit.SetDecimals(2);
        QCOMPARE(edit.EditText(), QStringLiteral("1.12")); // not the 1.13 of rounding "1.125" again
        edit.SetEditText(QStringLiteral("1.125"));
        edit.SetDecimals(2);
        QCOMPARE(edit.EditText(), QStringLiteral("1.13")); // a typed text is all the edit knows
    }

    // Rows of keys typed into an empty focused edit, the text they must leave, and how many keys
    // are refused with a beep.
    void numEditTyping_data() {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        QTest::newRow("digits and point") << 4 << "2.3125"
                                          << "2.3125" << 0;
        QTest::newRow("comma enters the decimal separator") << 4 << "2,5"
                                                            << "2.5" << 0;
        QTest::newRow("more than N decimals refused") << 2 << "12.345"
                                                      << "12.34" << 1;
        QTest::newRow("second separator refused") << 4 << "1.2.3"
                                                  << "1.23" << 1;
        QTest::newRow("letters refused") << 4 << "1a2"
                                         << "12" << 1;
        QTest::newRow("minus only in front") << 4 << "-1-2"
                                             << "-12" << 1;
        QTest::newRow("no separator without decimals") << 0 << "12.5"
                                                       << "125" << 1;
        // At most 15 integer digits: what is typed is always a finite number below 1e15.
        QTest::newRow("16th integer digit refused") << 4 << QString(16, u'9') << QString(15, u'9') << 1;
        // "12" plus 13 zeros makes the 15 allowed integer digits. Each of the other 294 zeros is
        // refused with one beep.
        QTest::newRow("12 and 307 zeros")
            << 4 << QStringLiteral("12") + QString(307, u'0') << QStringLiteral("12") + QString(13, u'0') << 294;
        // The digit limit counts integer digits only, so decimals may still follow 15 of them.
        QTest::newRow("decimals after 15 digits")
            << 4 << QString(15, u'1') + QStringLiteral(".25") << QString(15, u'1') + QStringLiteral(".25") << 0;
    }

    // A pasted text that would break the typing rule is refused whole, leaving the edit empty. One
    // that passes is taken in, with its comma turned into the decimal point.
    void numEditRefusesAPasteThatBreaksTheRule_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        QTest::newRow("12 and 307 zeros") << QStringLiteral("12") + QString(307, u'0') << "";
        QTest::newRow("exponent") << "1e308"
                                  << "";
        QTest::newRow("infinity") << "inf"
                                  << "";
        QTest::newRow("15 digits") << "123456789012345"
                                   << "123456789012345";
        QTest::newRow("comma decimal") << "1,25"
                                       << "1.25";
    }

    // insert() stands for a paste. Whatever it leaves, Value must stay finite.
    void numEditRefusesAPasteThatBreaksTheRule() {
        QFETCH(QString, pasted);
        QFETCH(QString, text);
        TNumEdit* edit = ShowInWindow<TNumEdit>();
        FocusByTab(edit);
        edit->insert(pasted);
        QCOMPARE(edit->EditText(), text);
        QVERIFY(std::isfinite(edit->Value()));
    }

    // text() and EditText() must agree, because the edit keeps the focus and so shows its plain
    // text. boxes.Beeps counts the refused keys.
    void numEditTyping() {
        QFETCH(int, decimals);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, beeps);
        TBoxRecorder boxes;
        TNumEdit* edit = ShowInWindow<TNumEdit>();
        edit->SetDecimals(decimals);
        QSignalSpy changed(edit, &TNumEdit::Changed);
        FocusByTab(edit);
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), text);
        QCOMPARE(edit->EditText(), text);
        QCOMPARE(boxes.Beeps, beeps);
        QVERIFY(changed.count() >= 1);
    }

    // With 2 decimals, a point after the first digit of "12345" would leave four decimals, so it
    // is refused with a beep. After the third digit it leaves two, giving "123.45".
    void numEditRefusesADecimalSeparatorThatWouldMakeTooManyDecimals() {
        TBoxRecorder boxes;
        TNumEdit* edit = ShowInWindow<TNumEdit>();
        edit->SetDecimals(2);
        FocusByTab(edit);
        QTest::keyClicks(edit, QStringLiteral("12345"));
        edit->setCursorPosition(1);
        QTest::keyClick(edit, '.');
        QCOMPARE(edit->text(), QStringLiteral("12345"));
        QCOMPARE(boxes.Beeps, 1);
        edit->setCursorPosition(3);
        QTest::keyClick(edit, '.');
        QCOMPARE(edit->text(), QStringLiteral("123.45"));
    }

    // Rows for the time edit. The shown text is hh:mm with '_' in empty places and a blank for a
    // missing first hour digit. The read text has the digits only, and anything past four digits
    // is dropped.
    void timeEditSetsAndReadsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("read");
        QTest::newRow("four digits") << "0930"
                                     << "09:30"
                                     << "0930";
        QTest::newRow("blank first hour place") << "930"
                                                << " 9:30"
                                                << "930";
        QTest::newRow("empty") << ""
                               << "__:__"
                               << "";
        QTest::newRow("with separator") << "09:05"
                                        << "09:05"
                                        << "0905";
        QTest::newRow("too long") << "123456"
                                  << "12:34"
                                  << "1234";
    }

    // Setting a time in code must not count as a user change.
    void timeEditSetsAndReadsText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, read);
        TTimeEdit edit;
        edit.SetTimeText(text);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.TimeText(), read);
        QVERIFY(!edit.IsModified());
    }

    // Rows of a starting time, the keys typed over it and the text shown after. A separator typed
    // after one hour digit moves that digit into the second hour place. A refused key beeps and
    // leaves the places as they were.
    void timeEditTyping_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        QTest::newRow("over the whole time") << "1200"
                                             << "0905"
                                             << "09:05" << 0;
        QTest::newRow("separator after one hour digit") << ""
                                                        << "9:30"
                                                        << " 9:30" << 0;
        QTest::newRow("separator after two hour digits") << ""
                                                         << "12:30"
                                                         << "12:30" << 0;
        QTest::newRow("letter refused") << "1200"
                                        << "1x"
                                        << "1_:__" << 1;
        QTest::newRow("nothing past the last place") << ""
                                                     << "12345"
                                                     << "12:34" << 1;
        QTest::newRow("blank in the first place") << ""
                                                  << " 845"
                                                  << " 8:45" << 0;
        QTest::newRow("blank refused in a required place") << ""
                                                           << "1 "
                                                           << "1_:__" << 1;
    }

    // FocusByTab selects every place, so the first typed key replaces the whole starting time.
    void timeEditTyping() {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, beeps);
        TBoxRecorder boxes;
        TTimeEdit* edit = ShowInWindow<TTimeEdit>();
        edit->SetTimeText(start);
        FocusByTab(edit); // selects all places: the first key clears them
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(boxes.Beeps, beeps);
    }

    // Backspace and Delete clear a place to '_' instead of removing it, so the mask stays five
    // characters long.
    void timeEditBackspaceAndDeleteClearPlaces() {
        TTimeEdit* edit = ShowInWindow<TTimeEdit>();
        edit->SetTimeText(QStringLiteral("0930"));
        FocusByTab(edit);
        edit->setCursorPosition(5);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("09:3_"));
        edit->setCursorPosition(3);
        // Backing over the separator clears the second hour digit and puts the cursor before it,
        // at 1.
        QTest::keyClick(edit, Qt::Key_Backspace); // over the separator
        QCOMPARE(edit->text(), QStringLiteral("0_:3_"));
        QCOMPARE(edit->cursorPosition(), 1);
        // Filling the second hour place moves the cursor past the separator, to 3.
        QTest::keyClick(edit, '8');
        QCOMPARE(edit->text(), QStringLiteral("08:3_"));
        QCOMPARE(edit->cursorPosition(), 3);
        edit->setCursorPosition(0);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QStringLiteral("_8:3_"));
    }

    // A half-filled time may not lose the focus. Leaving it shows one message, beeps once and
    // takes the focus back. ValidateEdit reports the same refusal and adds a second message.
    void timeEditRefusesToBeLeftHalfFilled() {
        TBoxRecorder boxes;
        TTimeEdit* edit = ShowInWindow<TTimeEdit>();
        edit->SetTimeText(QStringLiteral("0930"));
        FocusByTab(edit);
        edit->setCursorPosition(5);
        QTest::keyClick(edit, Qt::Key_Backspace);

        // The refusal arrives through the event loop, so the checks that follow poll with QTRY_
        // until it has come.
        FWindow->Other->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(boxes.Messages.size(), 1);
        QCOMPARE(boxes.Messages[0].Text, QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
        QCOMPARE(boxes.Beeps, 1);
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY(!edit->ValidateEdit()); // Start and Save ask the same question
        QCOMPARE(boxes.Messages.size(), 2);

        // Escape abandons the changes and stays in the edit.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key directly to the edit. The event's accepted flag then shows
        // whether the edit used the Escape itself.
        QApplication::sendEvent(edit, &escape);
        QVERIFY(escape.isAccepted());
        QCOMPARE(edit->text(), QStringLiteral("09:30"));
        QVERIFY(!edit->IsModified());

        // Unchanged, or filled again, the edit is left without a word; Escape is then the window's.
        QKeyEvent secondEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(edit, &secondEscape);
        // With nothing to abandon, the edit leaves Escape unaccepted, so it can reach the widgets
        // above it.
        QVERIFY(!secondEscape.isAccepted());
        edit->setCursorPosition(3);
        QTest::keyClicks(edit, QStringLiteral("45"));
        FWindow->Other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(FWindow->Other->hasFocus());
        // A short wait while events run, so a late move of the focus back into the edit would show
        // in the next check.
        QTest::qWait(20);
        QVERIFY(FWindow->Other->hasFocus());
        QCOMPARE(boxes.Messages.size(), 2);
        QCOMPARE(edit->TimeText(), QStringLiteral("0945"));
    }
};

int main(int argc, char** argv) {
    UseTestLocale();
    QApplication app(argc, argv);
    TestInputEdits test;
    // qExec runs every test function in declaration order and returns nonzero when any failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_InputEdits.moc"

/*
 * A modal generator dialog for one signal record: it shows the record's date, pair, time and
 * twelve prices, takes six prices from the user, computes the results after a timed wait, and
 * hands the record back on Save. ShowGenerator fills the dialog from the record and opens it
 * read-only when both entry signals are already positive. Start collects the edits into the
 * record, then runs a nested event loop that a single-shot timer counts down, then computes and
 * shows the record again. FBusy and FClosePending hold back any close asked for during Start until
 * Start ends. done writes the last input once, and a key preview turns F1 into help and Enter into
 * moving on or pressing a button.
 */
#include "fmInput.h"

#include "TDateEdit.h"
#include "TFailure.h"
#include "TFindAnimation.h"
#include "TKeyPreview.h"
#include "TMiniChart.h"
#include "TNumEdit.h"
#include "TSharedAccessKeys.h"
#include "TSignalRec.h"
#include "TTimeEdit.h"
#include "uDM.h"
#include "uDayCount.h"
#include "uDisplayFormat.h"
#include "uFonts.h"
#include "uForexAPI.h"
#include "uHandlerGuard.h"
#include "uInputPictures.h"
#include "uLastInput.h"
#include "uMessageBox.h"
#include "uPlatform.h"
#include "uProduct.h"
#include "uSignalColumns.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

namespace {

// The fixed client area; the dialog's size adds BorderWidth on each side, so it is 452 by 418
// pixels.
constexpr int ClientWidth = 444;
constexpr int ClientHeight = 410;
constexpr int BorderWidth = 4;

// WaitTicks is the number of timer ticks a computing wait lasts and the progress bar's maximum.
// CancelledCountdown is what Close writes into FCountdown: it ends the wait loop at once, and the
// "FCountdown > CancelledCountdown" tests tell a cancelled wait from one that counted down to 0.
constexpr int WaitTicks = 12;
constexpr int CancelledCountdown = -8;

// The columns of the dialog's price edits (FPriceEdits), in the order of showing, collecting and clearing.
constexpr std::array<TSignalColumnId, 12> PriceEditColumns = {
    TSignalColumnId::BuyLimit, TSignalColumnId::BuySig,   TSignalColumnId::BuyStop, TSignalColumnId::SellLimit,
    TSignalColumnId::SellSig,  TSignalColumnId::SellStop, TSignalColumnId::Highest, TSignalColumnId::Current,
    TSignalColumnId::Lowest,   TSignalColumnId::Price24,  TSignalColumnId::Price48, TSignalColumnId::Price64,
};

// The record field behind edit number edit, found through the column table: 0 is BuyLimit, 7 is
// Current and 11 is Price64. edit must be below 12.
double& RecordPrice(TSignalRec& rec, std::size_t edit) {
    return rec.*SignalColumn(PriceEditColumns[edit]).Number;
}

// The platform's button-face colour, the back of read-only fields and of the chart's frame.
QColor ButtonFace() {
    return QApplication::palette().color(QPalette::Button);
}

// The days the date edit can show.
QDate FirstDate() {
    return {1601, 1, 1};
}
QDate LastDate() {
    return {9999, 12, 31};
}

// The record's date as the date edit shows it: today for day 0 and for a day it cannot show.
QDate ShownDate(double days) {
    // Example: day 0 gives today, and so does a count with no date or one before 1601-01-01; any
    // other count gives its own date.
    const std::optional<QDate> date = DateOfDayCount(days);
    return days != 0.0 && date && *date >= FirstDate() ? *date : platform::LocalNow().date();
}

// Sizes are in pixels through PixelFont. 11 px regular is the default for labels, edits and
// buttons.
QFont SansSerif(int pixels = 11, bool bold = false) {
    return PixelFont(QStringLiteral("MS Sans Serif"), pixels, bold);
}

// The label is owned by parent, so callers may drop the returned pointer, as most of them do.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, const QFont& font = SansSerif()) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setFont(font);
    return label;
}

QLabel* MakePicture(QWidget* parent, const QPixmap& picture, const QPoint& at) {
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    label->setGeometry(QRect(at, picture.size()));
    return label;
}

// Base and Text are the field's back and its text, the roles that edits paint.
void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// WindowText is the role a label paints its text with.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

// Returns true only when the dialog ends Accepted, which here happens only through Save, after
// CollectRecord has written the edits into rec.
bool ShowGenerator(TSignalRec& rec) {
    TfInput dialog(rec);
    dialog.ShowRecord();
    // Both entry signals above zero means the record already holds results, so it opens read-only;
    // otherwise Start and Save follow the shown prices.
    if (dialog.eSignalBuy->Value() > 0 && dialog.eSignalSell->Value() > 0) {
        dialog.ShowReadOnlyView();
    } else {
        dialog.UpdateButtons();
    }
    return dialog.exec() == QDialog::Accepted;
}

// Controls come first because the key preview and the handlers use them; FormCreate runs last, so
// UpdateButtons and RunComputing do nothing until every control exists.
TfInput::TfInput(TSignalRec& rec, QWidget* parent) : QDialog(parent), FRec(rec) {
    BuildControls();
    // Key preview: the dialog sees every key stroke before its controls do.
    FKeyPreview = std::make_unique<TKeyPreview>(
        *this, [this](QWidget* target, QKeyEvent* key) { return PreviewKey(target, key); });
    FormCreate();
}

TfInput::~TfInput() = default;

void TfInput::BuildControls() {
    setObjectName(QStringLiteral("fInput"));
    setWindowTitle(QStringLiteral("TALVERO - Forex Automatic Day Trading System - Generator"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(SansSerif());
    setFixedSize(ClientWidth + 2 * BorderWidth, ClientHeight + 2 * BorderWidth);

    auto* client = new QWidget(this);
    client->setGeometry(BorderWidth, BorderWidth, ClientWidth, ClientHeight);

    const auto makeGroup = [client](const char* name, const QString& caption, const QRect& geometry) {
        auto* group = new QGroupBox(caption, client);
        group->setObjectName(QString::fromLatin1(name));
        group->setFont(SansSerif(11, true));
        group->setGeometry(geometry);
        return group;
    };
    const auto makePriceEdit = [](QWidget* parent, const char* name, const QRect& geometry) {
        auto* edit = new TNumEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFont(SansSerif());
        edit->setGeometry(geometry);
        return edit;
    };
    // Result edits are read-only and take focus only by click; they are also left out of
    // FTabOrder, so Tab skips them.
    const auto makeResultEdit = [&makePriceEdit](QWidget* parent, const char* name, const QRect& geometry,
                                                 const QFont& font) {
        TNumEdit* edit = makePriceEdit(parent, name, geometry);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setFont(font);
        return edit;
    };

    // General information: date, pair and time side by side.
    GroupBox1 = makeGroup("GroupBox1", QStringLiteral("General information"), {0, 0, ClientWidth, 57});
    MakePicture(GroupBox1, GeneralInformationPicture(), {10, 18});
    MakeLabel(GroupBox1, InputCaption(TSignalColumnId::Date), {52, 13, 121, 14});
    eDate = new TDateEdit(GroupBox1);
    eDate->setObjectName(QStringLiteral("eDate"));
    eDate->setFont(SansSerif());
    eDate->setGeometry(52, 28, 121, 21);
    eDate->setCalendarPopup(true);
    eDate->setDateRange(FirstDate(), LastDate());
    eDate->setDisplayFormat(ShortDateFormat(eDate->locale()));
    MakeLabel(GroupBox1, QStringLiteral("Currency"), {187, 13, 121, 14});
    eCurr = new QLineEdit(GroupBox1);
    eCurr->setObjectName(QStringLiteral("eCurr"));
    eCurr->setFont(SansSerif());
    eCurr->setGeometry(187, 28, 121, 21);
    eCurr->setReadOnly(true);
    eCurr->setFocusPolicy(Qt::ClickFocus);
    SetColours(eCurr, ButtonFace(), Qt::black);
    MakeLabel(GroupBox1, InputCaption(TSignalColumnId::Time), {322, 13, 88, 14});
    eTime = new TTimeEdit(GroupBox1);
    eTime->setObjectName(QStringLiteral("eTime"));
    eTime->setFont(SansSerif());
    eTime->setGeometry(322, 28, 88, 21);

    // Results: BUY at the left, SELL at the right; in each column the higher price stands higher.
    GroupSig = makeGroup("GroupSig", QStringLiteral("Results"), {0, 59, ClientWidth, 145});
    const QFont resultFont = SansSerif(13, true);
    const QFont entryFont = SansSerif(19, true);
    const QFont headingFont = SansSerif(16, true);
    struct TColumn {
        TNumEdit* Top;
        TNumEdit* Entry;
        TNumEdit* Bottom;
    };
    using Id = TSignalColumnId;
    // Builds one results column at x offset left, with the top edit at y 38, the taller entry edit
    // at 65 and the bottom edit at 104. For BUY the top is the limit (yellow) and the bottom the
    // stop (red); for SELL the top is the stop and the bottom the limit.
    const auto makeColumn = [&](int left, const QString& heading, const QColor& colour, const QPixmap& picture, Id top,
                                const char* topName, Id entry, const char* entryName, Id bottom, const char* bottomName,
                                bool buy) {
        SetTextColour(MakeLabel(GroupSig, heading, {left + 92, 14, 121, 20}, Qt::AlignCenter, headingFont), colour);
        MakePicture(GroupSig, picture, {left + 4, 38});
        MakeLabel(GroupSig, InputCaption(top), {left + 30, 38, 58, 22}, Qt::AlignRight | Qt::AlignVCenter);
        MakeLabel(GroupSig, InputCaption(entry), {left, 65, 88, 33}, Qt::AlignRight | Qt::AlignVCenter, resultFont);
        MakeLabel(GroupSig, InputCaption(bottom), {left + 30, 104, 58, 22}, Qt::AlignRight | Qt::AlignVCenter);
        const TColumn column = {makeResultEdit(GroupSig, topName, {left + 92, 38, 121, 22}, resultFont),
                                makeResultEdit(GroupSig, entryName, {left + 92, 65, 121, 33}, entryFont),
                                makeResultEdit(GroupSig, bottomName, {left + 92, 104, 121, 22}, resultFont)};
        // A limit is yellow with black text, a stop red with white text.
        const QColor yellow(255, 255, 0);
        const QColor red(255, 0, 0);
        SetColours(column.Top, buy ? yellow : red, buy ? Qt::black : Qt::white);
        SetColours(column.Bottom, buy ? red : yellow, buy ? Qt::white : Qt::black);
        return column;
    };
    const TColumn buyColumn = makeColumn(4, QStringLiteral("BUY"), QColor(0, 0, 255), BuyPicture(), Id::BuyLimit,
                                         "eLimitBuy", Id::BuySig, "eSignalBuy", Id::BuyStop, "eStopBuy", true);
    eLimitBuy = buyColumn.Top;
    eSignalBuy = buyColumn.Entry;
    eStopBuy = buyColumn.Bottom;
    const TColumn sellColumn = makeColumn(226, QStringLiteral("SELL"), QColor(128, 0, 128), SellPicture(), Id::SellStop,
                                          "eStopSell", Id::SellSig, "eSignalSell", Id::SellLimit, "eLimitSell", false);
    eStopSell = sellColumn.Top;
    eSignalSell = sellColumn.Entry;
    eLimitSell = sellColumn.Bottom;

    // The panel that takes the place of the results during the computing wait.
    Computing = new QFrame(client);
    Computing->setObjectName(QStringLiteral("Computing"));
    Computing->setGeometry(GroupSig->geometry());
    Computing->setFrameStyle(QFrame::Box | QFrame::Plain);
    Computing->setLineWidth(1);
    MakeLabel(Computing, QStringLiteral("    Computing signals please wait..."), {1, 1, ClientWidth - 2, 143},
              Qt::AlignLeft | Qt::AlignVCenter, PixelFont(QStringLiteral("Arial"), 16, true));
    Animate = new TFindAnimation(Computing);
    Animate->setObjectName(QStringLiteral("Animate"));
    Animate->setGeometry(ClientWidth - 48 - 10, 8, 48, 50);
    Progress = new QProgressBar(Computing);
    Progress->setObjectName(QStringLiteral("Progress"));
    // Centred in the client: (444 - 409) / 2 = 17.
    Progress->setGeometry((ClientWidth - 409) / 2, 100, 409, 17);
    Progress->setTextVisible(false);
    // RunComputing sets the range again from FCountdown when a wait starts.
    Progress->setRange(0, WaitTicks);
    Progress->setValue(0);
    Computing->hide();

    // The six prices the user fills in, and the chart of four of them.
    GroupBox3 =
        makeGroup("GroupBox3", QStringLiteral("Just Fill Out These Six Columns Only:"), {0, 206, ClientWidth, 176});
    MakeLabel(GroupBox3, InputCaption(TSignalColumnId::Highest), {10, 14, 121, 28}, Qt::AlignLeft | Qt::AlignBottom);
    eHigh = makePriceEdit(GroupBox3, "eHigh", {10, 44, 121, 21});
    SetTextColour(MakeLabel(GroupBox3, InputCaption(TSignalColumnId::Current), {146, 22, 151, 20}, Qt::AlignCenter,
                            PixelFont(QStringLiteral("Arial"), 16, true)),
                  QColor(255, 0, 0));
    eCurrent = makePriceEdit(GroupBox3, "eCurrent", {161, 43, 121, 23});
    eCurrent->setFont(SansSerif(13, true));
    MakeLabel(GroupBox3, InputCaption(TSignalColumnId::Lowest), {313, 14, 121, 28}, Qt::AlignLeft | Qt::AlignBottom);
    eLow = makePriceEdit(GroupBox3, "eLow", {313, 44, 121, 21});
    const std::array<std::pair<const char*, TSignalColumnId>, 3> ages = {{
        {"ePrice24", TSignalColumnId::Price24},
        {"ePrice48", TSignalColumnId::Price48},
        {"ePrice64", TSignalColumnId::Price64},
    }};
    std::array<TNumEdit*, 3> ageEdits{};
    for (std::size_t i = 0; i < ages.size(); ++i) {
        // Rows are 27 px apart: their tops are at 84, 111 and 138.
        const int top = 84 + static_cast<int>(i) * 27;
        MakeLabel(GroupBox3, InputCaption(ages[i].second), {4, top, 150, 21}, Qt::AlignRight | Qt::AlignVCenter);
        ageEdits[i] = makePriceEdit(GroupBox3, ages[i].first, {158, top, 121, 21});
    }
    ePrice24 = ageEdits[0];
    ePrice48 = ageEdits[1];
    ePrice64 = ageEdits[2];

    // The four captions pair with the four values DrawMiniChart passes, in the same order.
    MiniChart = new TMiniChart(
        {QStringLiteral("Curr."), QStringLiteral("24 h."), QStringLiteral("48 h."), QStringLiteral("64 h.")},
        GroupBox3);
    MiniChart->setObjectName(QStringLiteral("MiniChart"));
    MiniChart->setGeometry(284, 84, 156, 80);

    // The buttons along the bottom.
    const auto makeButton = [client](const char* name, const QString& caption, int left) {
        auto* button = new QPushButton(caption, client);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(SansSerif());
        button->setGeometry(left, ClientHeight - 25, 75, 25);
        // Enter moves on in the edits and presses a focused button (PreviewKey); no button is the default.
        button->setAutoDefault(false);
        return button;
    };
    bStart = makeButton("bStart", QStringLiteral("&Start"), 0);
    bReset = makeButton("bReset", QStringLiteral("&Reset"), 92);
    bHelp = makeButton("bHelp", QStringLiteral("&user guide"), 184);
    bHelp->setIcon(HelpPicture());
    bHelp->setIconSize(QSize(14, 14));
    bSave = makeButton("bSave", QStringLiteral("&Save"), 277);
    bClose = makeButton("bClose", QStringLiteral("Close"), ClientWidth - 75);
    new TSharedAccessKeys({bStart, bReset, bHelp, bSave, bClose}, this);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Single-shot: TimerTimer restarts it after each tick while the countdown is above zero, so it
    // stops on its own after the last tick.
    Timer->setSingleShot(true);

    // Must keep the order of PriceEditColumns: index i here pairs with index i there in
    // ShowRecord, CollectRecord and WriteLastInput.
    FPriceEdits = {eLimitBuy, eSignalBuy, eStopBuy, eLimitSell, eSignalSell, eStopSell,
                   eHigh,     eCurrent,   eLow,     ePrice24,   ePrice48,    ePrice64};

    // The first eight entries are the editable fields, which ShowReadOnlyView takes with
    // first<8>(); the buttons follow. eCurr and the result edits are not tab stops.
    FTabOrder = {eDate,    eTime,  eHigh,  eCurrent, eLow,  ePrice24, ePrice48,
                 ePrice64, bStart, bReset, bHelp,    bSave, bClose};
    for (std::size_t i = 1; i < FTabOrder.size(); ++i) {
        setTabOrder(FTabOrder[i - 1], FTabOrder[i]);
    }

    // The four charted prices redraw the chart and the buttons; high and low change only the
    // buttons.
    for (TNumEdit* edit : {eCurrent, ePrice24, ePrice48, ePrice64}) {
        connect(edit, &TNumEdit::Changed, this, Guarded(this, &TfInput::PriceXXChange));
    }
    for (TNumEdit* edit : {eHigh, eLow}) {
        connect(edit, &TNumEdit::Changed, this, Guarded(this, &TfInput::eChange));
    }
    connect(bStart, &QPushButton::clicked, this, Guarded(this, &TfInput::bStartClick));
    connect(bReset, &QPushButton::clicked, this, Guarded(this, &TfInput::bResetClick));
    connect(bHelp, &QPushButton::clicked, this, Guarded(this, &TfInput::bHelpClick));
    connect(bSave, &QPushButton::clicked, this, Guarded(this, &TfInput::bSaveClick));
    connect(bClose, &QPushButton::clicked, this, Guarded(this, &TfInput::bCloseClick));
    connect(Timer, &QTimer::timeout, this, Guarded(this, &TfInput::TimerTimer));
}

void TfInput::FormCreate() {
    FCreated = true;
}

void TfInput::FormActivate() {
    DrawMiniChart();
}

void TfInput::FormClose() {
    WriteLastInput();
}

// F1 opens the user guide and consumes the key; every other key is passed on.
bool TfInput::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        RunGuarded([this] { bHelpClick(); });
        return true;
    }
    return false;
}

// Shift+Enter posts Backtab with Shift, and plain Enter posts Tab.
void TfInput::EnterNext(QKeyEvent* event) {
    // Posted, as a Tab typed by the user would arrive: the focus moves once the Enter has been handled.
    const bool backwards = (event->modifiers() & Qt::ShiftModifier) != 0;
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                                                    backwards ? Qt::ShiftModifier : Qt::NoModifier));
}

void TfInput::PriceXXChange() {
    DrawMiniChart();
    UpdateButtons();
}

void TfInput::eChange() {
    UpdateButtons();
}

// The time falls back to the current time as HHmm when the edit still holds no time after taking
// the record's. Decimals come from the pair's decimal count and apply to all twelve edits.
void TfInput::ShowRecord() {
    const QString currency = ShortTextString(FRec.Currency);
    eCurr->setText(currency);
    eDate->setDate(ShownDate(FRec.Date));
    eTime->SetTimeText(ShortTextString(FRec.Time));
    if (eTime->TimeText().isEmpty()) {
        eTime->SetTimeText(platform::LocalNow().toString(QStringLiteral("HHmm")));
    }
    for (std::size_t i = 0; i < FPriceEdits.size(); ++i) {
        FPriceEdits[i]->SetValue(RecordPrice(FRec, i));
    }
    const TPriceFormat format = PriceFormat(GetCurrencyDecimals(currency));
    for (TNumEdit* edit : FPriceEdits) {
        edit->SetDecimals(format.EditDecimals);
        edit->SetDisplayFormat(format.EditFormat);
    }
}

// An invalid date becomes today. The time is written as Latin-1 bytes, and all twelve prices are
// collected, the result edits included.
void TfInput::CollectRecord() {
    const QDate date = eDate->date().isValid() ? eDate->date() : platform::LocalNow().date();
    FRec.Date = static_cast<double>(DayCountOf(date));
    const QByteArray time = eTime->TimeText().toLatin1();
    WriteShortText(FRec.Time, std::string_view(time.constData(), static_cast<std::size_t>(time.size())));
    for (std::size_t i = 0; i < FPriceEdits.size(); ++i) {
        RecordPrice(FRec, i) = FPriceEdits[i]->Value();
    }
}

// Start is switched off first, and ready stays true only while no wait runs and each of the six
// user prices is above zero; the loop stops at the first one that is not. Example: High 1.2 and
// Current 0 leave Start off and Save off.
void TfInput::UpdateButtons() {
    if (!FCreated) {
        return;
    }
    bStart->setEnabled(false);
    // The wait keeps Start and Save off for its whole length, also when a price typed meanwhile would allow
    // them: a second Start or a Save would otherwise run inside the wait.
    bool ready = !FWaiting;
    for (const TNumEdit* edit : {eHigh, eCurrent, eLow, ePrice24, ePrice48, ePrice64}) {
        if (!ready) {
            break;
        }
        ready = edit->Value() > 0;
    }
    bStart->setEnabled(ready);
    bSave->setEnabled(!FWaiting && eCurrent->Value() > 0);
}

void TfInput::DrawMiniChart() {
    MiniChart->ShowPrices(std::array{eCurrent->Value(), ePrice24->Value(), ePrice48->Value(), ePrice64->Value()});
}

void TfInput::ClearAllValues() {
    for (TNumEdit* edit : FPriceEdits) {
        edit->SetValue(0.0);
    }
}

// The scope guard restores the buttons however the wait ends. After a cancel it leaves the results
// hidden, because the dialog is closing.
void TfInput::RunComputing() {
    if (!FCreated) {
        return;
    }
    FWaiting = true;
    const auto finish = qScopeGuard([this] {
        Timer->stop();
        Animate->Stop();
        bClose->setText(QStringLiteral("Close"));
        FWaiting = false;
        if (FCountdown > CancelledCountdown) {
            Computing->hide();
            GroupSig->show();
            UpdateButtons();
            bReset->setEnabled(true);
            bHelp->setEnabled(true);
            // Save comes back with the results, also when the current price was cleared during the wait: the
            // user saves what the wait computed, and a later change of a price runs UpdateButtons again.
            bSave->setEnabled(true);
        }
    });
    bStart->setEnabled(false);
    bReset->setEnabled(false);
    bHelp->setEnabled(false);
    bSave->setEnabled(false);
    bClose->setText(QStringLiteral("Cancel"));
    GroupSig->hide();
    Computing->show();
    Computing->raise();
    Animate->Start();
    // With 12 ticks the bar's range is 0 to 12, and each tick moves it one step.
    FCountdown = WaitTicks;
    Timer->start(Services().TickInterval);
    Progress->setRange(0, FCountdown);
    Progress->setValue(0);
    // WaitForMoreEvents blocks until an event arrives, so the loop does not spin. Clicks, keys and
    // price changes are handled inside it, and the loop ends when TimerTimer reaches 0 or Close
    // writes CancelledCountdown.
    while (FCountdown > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Each tick lowers the countdown, rearms the timer while it is still positive, and moves the bar
// on without passing its maximum.
void TfInput::TimerTimer() {
    --FCountdown;
    if (FCountdown > 0) {
        Timer->start(Services().TickInterval);
    }
    if (Progress->value() < Progress->maximum()) {
        Progress->setValue(Progress->value() + 1);
    }
}

// The copy keeps the record's date and time and takes only the twelve prices from the edits. A
// TFailure is shown rather than thrown, so the close goes on.
void TfInput::WriteLastInput() {
    // The edits' values at this moment, which the record need not hold.
    TSignalRec entered = FRec;
    for (std::size_t i = 0; i < FPriceEdits.size(); ++i) {
        RecordPrice(entered, i) = FPriceEdits[i]->Value();
    }
    try {
        WriteLastInputFile(entered);
    } catch (const TFailure& failure) {
        PresentHandlerFailure(this, failure.Message());
    }
}

// No engine means Start does nothing at all.
void TfInput::bStartClick() {
    if (!EngineExists()) {
        return;
    }
    // A time left half filled by a key that pressed Start without leaving the time edit.
    if (!eTime->ValidateEdit()) {
        return;
    }
    // While FBusy is above zero, Close and the close box only set FClosePending; this guard then
    // closes the dialog with the stored result once the outermost Start has ended.
    ++FBusy;
    const auto end = qScopeGuard([this] {
        --FBusy;
        if (FBusy == 0 && FClosePending) {
            FClosePending = false;
            done(result());
        }
    });
    CollectRecord();
    RunComputing();
    // After Close the dialog closes with Cancel and its caller discards the record: nothing to compute.
    if (FCountdown > CancelledCountdown && ComputeSignals(FRec)) {
        ShowRecord();
    }
}

// Clears all twelve prices, the results included, and puts the user back at the first price to
// fill in.
void TfInput::bResetClick() {
    ClearAllValues();
    eHigh->setFocus(Qt::OtherFocusReason);
}

void TfInput::bHelpClick() {
    if (EngineExists()) {
        OpenAppFile(QString::fromLatin1(UserGuideFileName));
    }
}

// An invalid time keeps the dialog open; otherwise the edits are collected and the dialog ends
// Accepted.
void TfInput::bSaveClick() {
    if (!eTime->ValidateEdit()) {
        return;
    }
    CollectRecord();
    CloseWith(QDialog::Accepted);
}

void TfInput::bCloseClick() {
    // Set before closing so that a running wait's loop ends and the computation is skipped.
    FCountdown = CancelledCountdown;
    CloseWith(QDialog::Rejected);
}

// setResult runs first, so a close deferred during Start finishes with this result through
// done(result()).
void TfInput::CloseWith(int result) {
    setResult(result);
    if (FBusy > 0) {
        FClosePending = true; // Start closes the dialog when it has ended
    } else {
        done(result);
    }
}

// FormClose, which writes the last input, runs at most once however often done is reached.
void TfInput::done(int r) {
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    QDialog::done(r);
}

// Disabling the two groups disables every editable field, while GroupSig stays enabled. Close is
// the only button left shown.
void TfInput::ShowReadOnlyView() {
    GroupBox1->setEnabled(false);
    GroupBox3->setEnabled(false);
    // The view is for reading the record: its fields keep dark text, and their grey back tells that they cannot
    // be changed.
    for (QWidget* field : std::span(FTabOrder).first<8>()) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
        field->setPalette(palette);
    }
    for (QPushButton* button : {bStart, bReset, bHelp, bSave}) {
        button->hide();
    }
}

// Example: in the read-only view the eight fields sit in disabled groups and four buttons are
// hidden, so Close takes the focus.
void TfInput::FocusFirstTabStop() {
    for (QWidget* widget : FTabOrder) {
        if (widget->isEnabled() && widget->isVisibleTo(this)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Each activation redraws the mini chart from the current price edits.
bool TfInput::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QDialog::event(event);
}

// The walk goes from the focused widget up through its parents, so a child inside a composite
// edit, such as a date edit's text field, still counts as that edit. A key this returns false for
// goes on to the widget.
bool TfInput::PreviewKey(QWidget* widget, QKeyEvent* key) {
    if (FormKeyDown(key)) {
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    const std::initializer_list<QWidget*> enterNextControls = {eDate,    eCurr,      eTime,       eLimitBuy, eSignalBuy,
                                                               eStopBuy, eLimitSell, eSignalSell, eStopSell, eHigh,
                                                               eCurrent, eLow,       ePrice24,    ePrice48,  ePrice64};
    for (QWidget* control = widget; control != nullptr && control != this; control = control->parentWidget()) {
        if (std::find(enterNextControls.begin(), enterNextControls.end(), control) != enterNextControls.end()) {
            EnterNext(key);
            return true;
        }
    }
    // A focused button takes Enter as a press, as buttons on the platform's dialogs do.
    if (auto* button = qobject_cast<QPushButton*>(widget); button != nullptr && button->isEnabled()) {
        button->click();
        return true;
    }
    return false;
}

// Escape is consumed even when Close cannot be pressed, so QDialog's own reject never runs.
void TfInput::keyPressEvent(QKeyEvent* event) {
    // Escape is Close, the dialog's cancel button, as long as it can be pressed.
    if (event->matches(QKeySequence::Cancel)) {
        if (bClose->isVisible() && bClose->isEnabled()) {
            RunGuarded([this] { bCloseClick(); });
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfInput::closeEvent(QCloseEvent* event) {
    // The frame's close box gives the Cancel result without touching the countdown: a wait in progress runs
    // to its end, and the dialog closes when Start has ended.
    if (FBusy > 0) {
        // The close waits for Start to end, and the Rejected result set here is the one that
        // deferred close uses.
        setResult(QDialog::Rejected);
        FClosePending = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfInput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only when nothing has focus yet, so focus given before showing is kept.
    if (focusWidget() == nullptr) {
        FocusFirstTabStop();
    }
}

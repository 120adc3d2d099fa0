/*
 * Implements the helpers of the widget tests: a recorder that swaps in message-box and beep
 * services for its own lifetime, a test program that starts the real program with those services
 * in place and shuts its about boxes, and a driver that hands the generator dialog to a test from
 * inside the dialog's modal loop. The recorder's lambdas capture `this`, so a recorder must stay
 * at one address while its scope is in force. The chart accessors look up Qt Charts axes and
 * series by orientation or index and end the whole test program with qFatal when the chart lacks
 * one.
 */
#include "GuiTestSupport.h"

#include "TNumEdit.h"
#include "TPairChart.h"
#include "fmAbout.h"
#include "fmInput.h"
#include "fmMain.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <utility>

void UseTestLocale() {
    // LC_ALL takes precedence over LANG in the C library's locale lookup, and Qt reads them when
    // it builds its system locale, so this has effect only before QApplication exists.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
}

void DeleteClosedWindows() {
    // A null receiver with DeferredDelete delivers the pending deleteLater requests of every
    // object, not of one window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TBoxRecorder::TBoxRecorder(QList<TMessageButton> answers)
    : Answers(std::move(answers)), FServices([this](TServices& services) {
          // The lambda captures `this`: a recorder that moved would leave the services writing
          // into freed memory.
          services.ShowMessage = [this](QWidget*, const TMessageRequest& request) {
              Messages.append(request);
              if (!Answers.isEmpty()) {
                  return Answers.takeFirst();
              }
              // With no scripted answer left, a box gets its first button, or Ok when the request
              // lists no buttons.
              return request.Buttons.isEmpty() ? TMessageButton::Ok : request.Buttons.front();
          };
          services.Beep = [this] {
              ++Beeps;
          };
      }) {}

TServices WithTickInterval(std::chrono::milliseconds tick) {
    TServices services = Services();
    services.TickInterval = tick;
    return services;
}

TTestProgram::TTestProgram(TProgramFolder::TEngine engine, QSize size)
    : Folder(engine), Running(StartProgram(Services())), Dm(Running->Dm), Images(Running->Images), Main(Running->Main) {
    // The poll timer is parented to the main window, so it stops when that window is destroyed.
    CloseAboutBoxesAsTheyShow(*Main, &AboutBoxesShown);
    if (size.isValid()) {
        Main->resize(size);
    }
}

namespace {

TfInput* OpenGenerator() {
    // The active modal widget is tried first; a visible top-level TfInput is the fallback when
    // something else holds the modal focus.
    if (auto* dialog = qobject_cast<TfInput*>(QApplication::activeModalWidget())) {
        return dialog;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<TfInput*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

void WhenGeneratorOpens(std::function<void(TfInput& dialog)> driver) {
    // A zero-delay single shot runs only once an event loop turns, which here is the dialog's own
    // modal loop. So this must be called before the call that opens the dialog, not after it.
    QTimer::singleShot(0, [driver = std::move(driver)] {
        // QPointer turns null if the driver's steps destroy the dialog, so the later check never
        // touches a freed widget.
        QPointer<TfInput> dialog = OpenGenerator();
        if (dialog.isNull()) {
            QTest::qFail("the generator dialog did not open", __FILE__, __LINE__);
            return;
        }
        driver(*dialog);
        if (!dialog.isNull() && dialog->isVisible()) {
            dialog->done(QDialog::Rejected);
        }
    });
}

bool RunGenerator(TSignalRec& rec, const std::function<void(TfInput& dialog)>& driver) {
    WhenGeneratorOpens(driver);
    return ShowGenerator(rec);
}

void TypePrice(TfInput& dialog, const char* name, const QString& text) {
    auto* edit = Child<TNumEdit>(dialog, name);
    // Focus first, then selectAll, so the typed keys replace the edit's whole text.
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void CloseAboutBoxesAsTheyShow(QObject& owner, int* shown) {
    // Polling every 5 ms rather than waiting on a signal catches a box whose modal loop has
    // already started.
    auto* poll = new QTimer(&owner);
    QObject::connect(poll, &QTimer::timeout, [shown] {
        if (auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget())) {
            if (shown != nullptr) {
                ++*shown;
            }
            box->accept();
        }
    });
    poll->start(5);
}

namespace {

QCategoryAxis* AxisOf(const TPairChart* chart, Qt::Orientation orientation) {
    // value(0) yields nullptr on an empty axis list, so qobject_cast also yields null and qFatal
    // follows.
    auto* axis = qobject_cast<QCategoryAxis*>(chart->chart()->axes(orientation).value(0));
    if (axis == nullptr) {
        qFatal("the chart has no category axis of that orientation");
    }
    return axis;
}

} // namespace

QCategoryAxis* DateAxisOf(const TPairChart* chart) {
    return AxisOf(chart, Qt::Horizontal);
}

QCategoryAxis* PriceAxisOf(const TPairChart* chart) {
    return AxisOf(chart, Qt::Vertical);
}

QLineSeries* SeriesOf(const TPairChart* chart, int line) {
    auto* series = qobject_cast<QLineSeries*>(chart->chart()->series().value(line));
    if (series == nullptr) {
        qFatal("the chart has no line %d", line);
    }
    return series;
}

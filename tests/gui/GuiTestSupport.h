#pragma once

// Helpers of the widget tests: the program as its start makes it, what the windows asked of the user (message
// boxes, answered at once as the test scripted, and beeps), controls found by object name, and a run of the
// generator dialog driven from inside its modal loop.

#include "CoreTestSupport.h"
#include "uProgram.h"
#include "uServices.h"

#include <QCategoryAxis>
#include <QLineSeries>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class TfInput;
struct TSignalRec;

// Deletes the windows closed during a test: they go by deferred deletion, which only an event loop carries
// out, and a test function runs none after its last step.
void DeleteClosedWindows();

// Makes the number, date and time settings the same on every machine: the C locale ("." decimal, ","
// group, ":" time separator). Call before the application object is created.
void UseTestLocale();

// For as long as it lives, answers every message box at once and counts the beeps: a box gets the next of
// Answers, taken in order, and its first button once they have run out. On destruction the services in use
// before come back, so a recorder inside another's scope takes over the boxes for its own scope only.
class TBoxRecorder {
public:
    explicit TBoxRecorder(QList<TMessageButton> answers = {});
    TBoxRecorder(const TBoxRecorder&) = delete;
    TBoxRecorder& operator=(const TBoxRecorder&) = delete;

    QList<TMessageButton> Answers; // still to give
    QList<TMessageRequest> Messages;
    int Beeps = 0;

private:
    TServicesScope FServices;
};

// The services in use with one tick of the generator's computing wait (12 ticks) of tick instead of a second.
TServices WithTickInterval(std::chrono::milliseconds tick);

// The program as StartProgram starts it, on a program folder of its own with the engine (or without), every
// message box answered by the recorder Boxes. The main window is shown, at size when one is given; the about
// box of its first showing is closed as soon as it appears and counted in AboutBoxesShown.
struct TTestProgram {
    explicit TTestProgram(TProgramFolder::TEngine engine = TProgramFolder::TEngine::Present, QSize size = {});
    TTestProgram(const TTestProgram&) = delete;
    TTestProgram& operator=(const TTestProgram&) = delete;

    TProgramFolder Folder;
    TBoxRecorder Boxes;
    int AboutBoxesShown = 0;
    std::unique_ptr<TRunningProgram> Running;
    Tdm& Dm;
    const TImageList& Images;
    std::unique_ptr<TfMain>& Main;
};

// The child of parent with the given object name; aborts the test program when there is none, since every
// test after it would only fail the same way.
template <typename T> T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("no child %s of type %s", name, T::staticMetaObject.className());
    }
    return child;
}

// Once the next generator dialog is up, hands it to driver. A dialog that the driver leaves open (a failed
// check returns early) is closed with Cancel, so that no test ever hangs in the modal loop.
void WhenGeneratorOpens(std::function<void(TfInput& dialog)> driver);

// Runs ShowGenerator(rec) driven by driver (see WhenGeneratorOpens); returns ShowGenerator's result.
bool RunGenerator(TSignalRec& rec, const std::function<void(TfInput& dialog)>& driver);

// Closes every about box as soon as it shows (the main window's first showing brings one up), for as long as
// owner lives; counts them in shown when given.
void CloseAboutBoxesAsTheyShow(QObject& owner, int* shown = nullptr);

// Types text over the whole text of a price edit, as the user does after tabbing into it.
void TypePrice(TfInput& dialog, const char* name, const QString& text);

class TPairChart;

// The browse window's chart as Qt Charts holds it: its bottom axis (the dates), its left axis (the prices) and its
// lines, in the order of ChartLineColumns. Each ends the test program when the chart lacks it.
QCategoryAxis* DateAxisOf(const TPairChart* chart);
QCategoryAxis* PriceAxisOf(const TPairChart* chart);
QLineSeries* SeriesOf(const TPairChart* chart, int line);

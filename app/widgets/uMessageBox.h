#pragma once

// The one presenter of the windows: every failure, warning, question and notice the user sees goes through
// here to the message boxes of the services in use (Services().ShowMessage), so that tests can answer them
// without blocking and see what was asked. The box of each kind of message is fixed here.

#include "uServices.h"

#include <QString>

class QWidget;

// The desktop's modal box with the given buttons (captions "OK", "Cancel", "&Yes", "&No"), answering the one
// pressed; closing the box without a button answers the last button. The real ShowMessage service.
TMessageButton ShowMessageBox(QWidget* parent, const TMessageRequest& request);

// Asks the user through the services' boxes and answers the button pressed; without a box service, the last
// button.
TMessageButton AskUser(QWidget* parent, const TMessageRequest& request);

// The box of a failure no command handled (a window handler's): "Error", the message, OK. Never throws.
void PresentHandlerFailure(QWidget* parent, const QString& message) noexcept;

// The box of what the core reports: a failure as "Error" with "TALVERO error! " before the message and Cancel;
// a notice as "TALVERO" with the message alone and OK. Never throws.
void PresentReport(QWidget* parent, const TCoreReport& report) noexcept;

// The beep, then the box of a typed value that is no valid input: "TALVERO", OK.
void PresentInvalidInput(QWidget* parent);

// The platform's beep, through the services.
void Beep();

#pragma once

// The program's start, the same for the program itself, its start-up benchmark and the widget tests: the
// services in use, the data folder chosen, the data module, the pictures and the shown main window.

#include "fmMain.h"
#include "uDM.h"
#include "uImageList.h"
#include "uServices.h"

#include <memory>

// The services of the desktop: the shell's open action, the program's document viewer, the message boxes and
// the beep, and the core's reports shown in the presenter's boxes over the active window.
TServices DesktopServices();

// A started program. Its services stay in use for as long as it lives.
struct TRunningProgram {
    explicit TRunningProgram(TServices services) : Scope(std::move(services)) {}

    TServicesScope Scope;
    Tdm Dm;
    TImageList Images;
    std::unique_ptr<TfMain> Main;
};

// Puts services in use with the data folder chosen into them (a folder that cannot be made is reported), then
// creates and shows the main window. Needs the application object.
std::unique_ptr<TRunningProgram> StartProgram(TServices services);

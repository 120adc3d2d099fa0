#pragma once

// What a browse window needs of the window that holds it: the data module and the pictures, the area it lives
// in, the menu bar that carries its own menu entry, and the object its WM_PAIRWINDOW reports go to. The main
// window implements it; the browse windows know nothing else of it.

#include <QList>

class QMdiArea;
class QMenuBar;
class QObject;
class TImageList;
class Tdm;
class TfBrowse;

class TBrowseHost {
public:
    // The data module outlives the host and its browse windows.
    virtual Tdm& Dm() const = 0;
    virtual const TImageList& Images() const = 0;
    virtual QMdiArea* MdiArea() const = 0;
    // The menu bar a browse window adds its entry to, from its creation until it closes.
    virtual QMenuBar* BrowseMenuBar() = 0;
    // Receives the browse windows' posted TPairWindowEvent reports.
    virtual QObject& ReportReceiver() = 0;
    // The open browse windows in the area's order.
    virtual QList<TfBrowse*> BrowseWindows() const = 0;

protected:
    TBrowseHost() = default;
    ~TBrowseHost() = default;
    TBrowseHost(const TBrowseHost&) = default;
    TBrowseHost& operator=(const TBrowseHost&) = default;
};

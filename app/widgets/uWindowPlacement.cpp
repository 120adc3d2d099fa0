/*
 * Computes window geometry from rectangles and the MDI area's windows. MainFramePlace and
 * NewWindowPlace are pure arithmetic on rectangles. CascadeWindows and TileWindows first collect
 * the visible, non-minimized windows, then restore each one to normal and set its geometry.
 * Cascading walks the windows in stacking order and raises each in turn, so the active window ends
 * up on top. Tiling splits the viewport's width among the windows in creation order.
 */
#include "uWindowPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int FrameMargin = 20;
constexpr int NewWindowStep = 26;

// The windows to arrange: shown and not minimized, in the given order.
QList<QMdiSubWindow*> ArrangedWindows(const QMdiArea& area, QMdiArea::WindowOrder order) {
    QList<QMdiSubWindow*> windows;
    // Hidden and minimized windows are left where they are.
    for (QMdiSubWindow* window : area.subWindowList(order)) {
        if (window->isVisible() && !window->isMinimized()) {
            windows.append(window);
        }
    }
    return windows;
}

} // namespace

QRect MainFramePlace(const QRect& screen) {
    // A screen of 1920 x 1080 at 0,0 gives a frame at 20,20 that is 1880 x 1040.
    return screen.marginsRemoved(QMargins(FrameMargin, FrameMargin, FrameMargin, FrameMargin));
}

QRect NewWindowPlace(const QRect& area, const QMdiSubWindow* newest) {
    // An area of 1000 x 600 gives 750 x 450. An area of 800 x 400 gives 600 x 300, which the
    // floors raise to 640 x 360.
    const QSize size(std::max(area.width() * 3 / 4, 640), std::max(area.height() * 3 / 4, 360));
    if (newest != nullptr) {
        const QRect stepped(newest->pos() + QPoint(NewWindowStep, NewWindowStep), size);
        // A newest window at 100,50 gives a new one at 126,76, but only if that whole rectangle
        // lies inside the area.
        if (stepped.left() >= 0 && stepped.top() >= 0 && area.contains(stepped)) {
            return stepped;
        }
    }
    return QRect(area.topLeft(), size);
}

bool CascadeWindows(QMdiArea& area) {
    const QList<QMdiSubWindow*> windows = ArrangedWindows(area, QMdiArea::StackingOrder);
    if (windows.isEmpty()) {
        return false;
    }
    const QRect space = area.viewport()->rect();
    // The title bar's height sets the step, but never less than 20 pixels.
    const int step = std::max(windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight), 20);
    const int count = static_cast<int>(windows.size());
    // With an 800-pixel width, 4 windows and a step of 20, the width is 800 − 60 = 740. The floor
    // is half the space, here 400.
    const QSize size(std::max(space.width() - (count - 1) * step, space.width() / 2),
                     std::max(space.height() - (count - 1) * step, space.height() / 2));
    for (int i = 0; i < count; ++i) {
        // showNormal undoes maximizing first; a maximized window would ignore the geometry set
        // next.
        windows[i]->showNormal();
        windows[i]->setGeometry(QRect(QPoint(i * step, i * step), size));
        windows[i]->raise();
    }
    return true;
}

bool TileWindows(QMdiArea& area) {
    const QList<QMdiSubWindow*> windows = ArrangedWindows(area, QMdiArea::CreationOrder);
    if (windows.isEmpty()) {
        return false;
    }
    const QRect space = area.viewport()->rect();
    const int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        // Each edge is computed from i before dividing, so the columns meet without gaps. For 1000
        // pixels and 3 windows the edges are 0, 333, 666 and 1000.
        const int left = space.width() * i / count;
        const int right = space.width() * (i + 1) / count;
        windows[i]->showNormal();
        windows[i]->setGeometry(left, 0, right - left, space.height());
    }
    return true;
}

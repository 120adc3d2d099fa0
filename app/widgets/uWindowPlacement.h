#pragma once

// Where the program's windows go: the main frame on the screen, a new browse window in the frame's area, and
// the area's windows cascaded or tiled on request. One place for these rules, so that windows opened one by
// one and windows cascaded by the user step alike.

#include <QRect>

class QMdiArea;
class QMdiSubWindow;

// The main frame's outer rectangle: the screen with a 20-pixel margin on every side.
QRect MainFramePlace(const QRect& screen);

// Where a new window goes in an area of the given rectangle: three quarters of the area (at least 640 x 360), a
// step below and right of the newest window still open (the user may have moved it), back at the top left when
// there is none or the step would push it out of the area.
QRect NewWindowPlace(const QRect& area, const QMdiSubWindow* newest);

// Cascades the area's visible windows as the platform's frames do it: each a title bar's height below and right
// of the one behind it, all as large as the area allows, the active one in front. False when there was none.
bool CascadeWindows(QMdiArea& area);

// Sets the area's visible windows side by side, one column per window across the whole area, in the area's
// order. Done once when asked; the windows then keep their places until the user moves them or asks again.
// False when there was none.
bool TileWindows(QMdiArea& area);

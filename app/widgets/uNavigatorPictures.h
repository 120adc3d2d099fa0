#pragma once

// The record navigator's pictures, painted in code as the program's other pictures are: bars and triangles as
// on a tape deck, and a circular arrow for Refresh.

#include <QIcon>

enum class TNavigatorButton : int;

// The picture of a navigator button, 16 x 16.
QIcon NavigatorPicture(TNavigatorButton button);

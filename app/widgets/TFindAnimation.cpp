/*
 * Advances a frame counter every FrameInterval milliseconds while the timer runs and repaints
 * through PaintFindFrame; Stop resets it to frame 1.
 */
#include "TFindAnimation.h"

#include "uInputPictures.h"

#include <QPainter>

namespace {
constexpr int FrameInterval = 80; // milliseconds: one round of the magnifier in under two seconds
}

TFindAnimation::TFindAnimation(QWidget* parent) : QWidget(parent) {
    FTimer.setInterval(FrameInterval);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Frames run 1 to FindFrameCount: with a count of 4, frame 4 gives 4 % 4 + 1 = 1.
        FFrame = FFrame % FindFrameCount + 1;
        update();
    });
}

void TFindAnimation::Start() {
    FTimer.start();
}

void TFindAnimation::Stop() {
    FTimer.stop();
    FFrame = 1;
    update();
}

void TFindAnimation::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PaintFindFrame(painter, rect(), FFrame);
}

/*
 * Builds one sunken frame per panel, in the given order, each holding an optional 16×16 picture
 * and a plain-text label. The labels are kept in that same order, so panel texts are read and
 * written by the panel's 0-based position.
 */
#include "TStatusPanelBar.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusPanelBar::TStatusPanelBar(const QList<TStatusPanel>& panels, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (const TStatusPanel& panel : panels) {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(3, 0, 3, 0);
        layout->setSpacing(4);
        if (!panel.Icon.isNull()) {
            auto* picture = new QLabel(frame);
            picture->setPixmap(panel.Icon.pixmap(16, 16));
            layout->addWidget(picture, 0, Qt::AlignVCenter);
        }
        auto* text = new QLabel(panel.Text, frame);
        // Plain text keeps a panel's value from being read as rich text.
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text, 1);
        text->setAlignment(panel.Alignment | Qt::AlignVCenter);
        // A panel with a width keeps it with no stretch; a width of 0 or less takes stretch 1 and
        // so shares whatever room is left.
        if (panel.Width > 0) {
            frame->setFixedWidth(panel.Width);
            addWidget(frame, 0);
        } else {
            addWidget(frame, 1);
        }
        FTexts.append(text);
    }
}

QString TStatusPanelBar::PanelText(int panel) const {
    // at() needs a valid position from 0 to panel count minus one.
    return FTexts.at(panel)->text();
}

void TStatusPanelBar::SetPanelText(int panel, const QString& text) {
    FTexts.at(panel)->setText(text);
}

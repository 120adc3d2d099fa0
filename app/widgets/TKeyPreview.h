#pragma once

// Key preview for a window: every key press aimed at the window or at one of its controls goes to a handler
// before the control sees it. The handler answers true for a key it has used, which the control then never
// gets. Installed on the whole application, because a window's own event filter sees only its own events.

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

class TKeyPreview : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<bool(QWidget* target, QKeyEvent* event)>;

    // Previews the keys of window from now on until this object is destroyed; window must outlive it.
    TKeyPreview(QWidget& window, THandler handler);
    ~TKeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& FWindow;
    THandler FHandler;
};

#pragma once

// The row of buttons that walks a table's records: first, prior, next, last, and refresh. It only reports
// which button was clicked; the window it stands in moves the table and says which buttons apply.

#include <QWidget>

#include <array>

class QToolButton;

enum class TNavigatorButton : int { First, Prior, Next, Last, Refresh };

class TRecordNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TRecordNavigator(QWidget* parent = nullptr);

    // First and Prior need a record before the current one, Next and Last one after it; Refresh always applies.
    void ShowPosition(bool atFirst, bool atLast);

signals:
    void Clicked(TNavigatorButton button);

private:
    std::array<QToolButton*, 5> FButtons{};
};

/*
 * Builds the navigator's five buttons in one fixed row and turns each click into a Clicked signal
 * that carries the button's kind. ShowPosition later enables or disables the four moving buttons
 * from the position the window reports. FButtons is indexed by the enum's value, so both the
 * signal connection and ShowPosition find a button by its kind rather than by its place in the
 * layout.
 */
#include "TRecordNavigator.h"

#include "uNavigatorPictures.h"

#include <QHBoxLayout>
#include <QToolButton>

TRecordNavigator::TRecordNavigator(QWidget* parent) : QWidget(parent) {
    // Five buttons of 24 wide fill 5 × 24 = 120, and the height matches the buttons' 22.
    setFixedSize(120, 22);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct {
        TNavigatorButton Button;
        const char* Name;
        const char* Hint;
    } buttons[] = {{TNavigatorButton::First, "NavFirst", "First record"},
                   {TNavigatorButton::Prior, "NavPrior", "Prior record"},
                   {TNavigatorButton::Next, "NavNext", "Next record"},
                   {TNavigatorButton::Last, "NavLast", "Last record"},
                   {TNavigatorButton::Refresh, "NavRefresh", "Refresh data"}};
    // This checks only that the table has as many entries as FButtons has slots; a repeated kind
    // would still leave one slot null.
    static_assert(std::size(buttons) == std::tuple_size_v<decltype(FButtons)>);
    for (const auto& [which, name, hint] : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        button->setIcon(NavigatorPicture(which));
        button->setAutoRaise(true);
        button->setFixedSize(24, 22);
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the grid the navigator walks
        layout->addWidget(button);
        FButtons[static_cast<std::size_t>(which)] = button;
        // The init-capture copies this entry's kind into the lambda, so each button reports its
        // own kind after the loop has moved on.
        connect(button, &QToolButton::clicked, this, [this, which = which] { emit Clicked(which); });
    }
}

void TRecordNavigator::ShowPosition(bool atFirst, bool atLast) {
    const auto button = [this](TNavigatorButton which) {
        return FButtons[static_cast<std::size_t>(which)];
    };
    // With a single record both flags are true and all four moving buttons go grey; Refresh is
    // never touched.
    button(TNavigatorButton::First)->setEnabled(!atFirst);
    button(TNavigatorButton::Prior)->setEnabled(!atFirst);
    button(TNavigatorButton::Next)->setEnabled(!atLast);
    button(TNavigatorButton::Last)->setEnabled(!atLast);
}

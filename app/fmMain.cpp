/*
 * Builds the program's main frame: an MDI area for the browse windows, a menu bar, a tool bar and
 * a three-panel status bar, plus one currency popup that right clicks, F2 and the tool bar's open
 * button all show. The named menu and tool bar handlers run through Guarded or RunGuarded. The
 * frame filters every event of the application and turns WM_PAIRWINDOW reports into status bar
 * text. It shows the about box once at its first activation, and it refits its outer frame to the
 * screen once the window manager's decorations are known. Closing the frame closes one sub window
 * per request unless Exit program was chosen.
 */
#include "fmMain.h"

#include "TStatusPanelBar.h"
#include "fmAbout.h"
#include "fmBrowse.h"
#include "uFonts.h"
#include "uForexAPI.h"
#include "uHandlerGuard.h"
#include "uImageList.h"
#include "uPairWindowEvent.h"
#include "uProduct.h"
#include "uWindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

TfMain::TfMain(Tdm& dm, const TImageList& images, QWidget* parent) : QMainWindow(parent), FDm(dm), FImages(images) {
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("TALVERO - Forex Automatic Day Trading System"));
    setWindowIcon(images.Icon(imgAbout));

    FMdiArea = new QMdiArea(this);
    FMdiArea->setObjectName(QStringLiteral("MdiArea"));
    FMdiArea->setBackground(QColor(128, 128, 128));
    // activateNextSubWindow and activatePreviousSubWindow follow the order in which the windows
    // were created, not the order they were last used.
    FMdiArea->setActivationOrder(QMdiArea::CreationOrder);
    FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdiArea->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(FMdiArea);

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("Popup"));
    BuildMainMenu();
    addToolBar(BuildToolBar());

    // Panel 1 shows the maker name or the active pair (ShowMakerStatus, AppEventsMessage). Panel 2
    // starts with the start key help, which KeyHelp later replaces.
    FBar = new TStatusPanelBar({{32, Qt::AlignCenter, images.Icon(imgMainStatus), {}},
                                {88, Qt::AlignCenter, {}, {}},
                                {0, Qt::AlignCenter, images.Icon(imgUserGuide), StartKeyHelp()}},
                               this);
    FBar->setObjectName(QStringLiteral("Bar"));
    FBar->setFont(PointFont(QStringLiteral("MS Sans Serif"), 8));
    setStatusBar(FBar);

    setContextMenuPolicy(Qt::CustomContextMenu);
    // Each connection maps the position from the widget that asked, because the frame and the area
    // report positions in their own coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopup->popup(mapToGlobal(at)); });
    connect(FMdiArea, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopup->popup(FMdiArea->mapToGlobal(at)); });

    qApp->installEventFilter(this); // AppEvents: every posted event passes here before delivery
    // FormCreate fills FBar and the menus FPopup and FOpenCurr, so it has to run after all three
    // exist.
    FormCreate();
}

TfMain::~TfMain() {
    qApp->removeEventFilter(this);
}

void TfMain::FormCreate() {
    FExitChosen = false;
    FFirstActivation = true;
    // Without a primary screen the frame keeps Qt's default size and place.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect place = MainFramePlace(screen->geometry());
        resize(place.size());
        move(place.topLeft());
    }
    ShowMakerStatus();
    // FPairList is cleared before GetCurrencyList fills it, so the menus built from it list each
    // known pair once per menu.
    FPairList.clear();
    BuildCurrencyMenus();
}

QString TfMain::StartKeyHelp() {
    return QStringLiteral(
        "  F1 - user guide  F2/Right click - select currency  F3 - tile   F4 - cascade  F10 - main menu  ");
}

QString TfMain::KeyHelp(bool severalWindows) {
    const QString keys = QStringLiteral(
        "  F1 - user guide  F2/Right click - select currency  F3 - tile   F4 - cascade  F10 - main menu");
    // Example: with one open window the text starts with F1. With two or more it starts with the
    // CTRL+TAB hint.
    return severalWindows ? QStringLiteral("  CTRL+TAB - select window") + keys : keys;
}

void TfMain::BuildMainMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    FOpenCurr = file->addMenu(FImages.Icon(imgOpenCurrency), QStringLiteral("Open currency"));
    FOpenCurr->setObjectName(QStringLiteral("OpenCurr"));
    FOpenCurr->menuAction()->setToolTip(QStringLiteral("Open currency"));
    // SC exists only to carry F2; it is never shown but its shortcut works.
    auto* sc1 = new QAction(QStringLiteral("SC"), this);
    sc1->setObjectName(QStringLiteral("SC1"));
    sc1->setShortcut(Qt::Key_F2);
    sc1->setShortcutContext(Qt::WindowShortcut);
    connect(sc1, &QAction::triggered, this, Guarded(this, &TfMain::SC1Click));
    addAction(sc1);
    file->addSeparator();
    QAction* exitProgram =
        file->addAction(QStringLiteral("Exit program"), this, Guarded(this, &TfMain::ExitProgramClick));
    exitProgram->setObjectName(QStringLiteral("ExitProgram"));
    exitProgram->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("Window1"));
    QAction* cascade = window->addAction(FImages.Icon(imgCascade), QStringLiteral("Cascade"), this,
                                         Guarded(this, &TfMain::CascadeWinClick));
    cascade->setObjectName(QStringLiteral("CascadeWin"));
    cascade->setShortcut(Qt::Key_F4);
    cascade->setToolTip(QStringLiteral("Cascade windows"));
    QAction* tile =
        window->addAction(FImages.Icon(imgTile), QStringLiteral("Tile"), this, Guarded(this, &TfMain::TileWinClick));
    tile->setObjectName(QStringLiteral("TileWin"));
    tile->setShortcut(Qt::Key_F3);
    tile->setToolTip(QStringLiteral("Tile windows"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    QAction* help2 =
        help->addAction(FImages.Icon(imgHelp), QStringLiteral("Help"), this, Guarded(this, &TfMain::HelpClick));
    help2->setObjectName(QStringLiteral("Help2"));
    help2->setShortcut(Qt::Key_F1);
    QAction* textHelp = help->addAction(FImages.Icon(imgUserGuide), QStringLiteral("User Guide"), this,
                                        Guarded(this, &TfMain::TextHelpClick));
    textHelp->setObjectName(QStringLiteral("TextHelp"));
    help->addSeparator();
    help->addAction(QStringLiteral("Read me"), this, Guarded(this, &TfMain::Readme1Click))
        ->setObjectName(QStringLiteral("Readme1"));
    help->addSeparator();
    QAction* about =
        help->addAction(FImages.Icon(imgAbout), QStringLiteral("About..."), this, Guarded(this, &TfMain::AboutClick));
    about->setObjectName(QStringLiteral("About"));

    // F10 opens the main menu, as the key help in the status bar promises.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(Qt::Key_F10);
    connect(menuKey, &QAction::triggered, this, [this] {
        menuBar()->setFocus(Qt::MenuBarFocusReason);
        // value(0) gives null instead of failing when the bar has no menus. Otherwise the first
        // menu, File, is highlighted.
        menuBar()->setActiveAction(menuBar()->actions().value(0));
    });
    addAction(menuKey);

    // With this context, the shortcuts fire only while this frame, MDI children included, is the
    // active window. They do not fire in a separate dialog.
    for (QAction* action : {exitProgram, cascade, tile, help2}) {
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

QToolBar* TfMain::BuildToolBar() {
    auto* toolBar = new QToolBar(QStringLiteral("ToolBar1"), this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setFixedHeight(29);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->toggleViewAction()->setVisible(false);

    // Each button is bound to a handler through Guarded. It takes no focus and is 25 pixels wide,
    // matching the open button built by hand below.
    auto addButton = [&](const char* name, int image, const QString& hint, auto handler) {
        QAction* action = toolBar->addAction(FImages.Icon(image), hint, this, Guarded(this, handler));
        action->setToolTip(hint);
        QWidget* button = toolBar->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedWidth(25);
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the active window's grid
        return action;
    };

    // The open button is a plain QToolButton rather than an action, so that its click can place
    // the popup under itself.
    auto* openButton = new QToolButton(toolBar);
    openButton->setObjectName(QStringLiteral("ToolButton1"));
    openButton->setIcon(FImages.Icon(imgOpenCurrency));
    openButton->setToolTip(QStringLiteral("Open currency"));
    openButton->setAutoRaise(true);
    openButton->setFixedWidth(25);
    openButton->setFocusPolicy(Qt::NoFocus);
    // Drops the currency popup down below the button (a plain button: no menu arrow beside the picture).
    connect(openButton, &QToolButton::clicked, this,
            [this, openButton] { FPopup->popup(openButton->mapToGlobal(QPoint(0, openButton->height()))); });
    toolBar->addWidget(openButton);
    toolBar->addSeparator();
    addButton("ToolButton3", imgCascade, QStringLiteral("Cascade windows"), &TfMain::CascadeWinClick);
    addButton("ToolButton4", imgTile, QStringLiteral("Tile windows"), &TfMain::TileWinClick);
    toolBar->addSeparator();
    addButton("ToolButton7", imgHelp, QStringLiteral("Help"), &TfMain::HelpClick);
    addButton("ToolButton6", imgUserGuide, QStringLiteral("User Guide"), &TfMain::TextHelpClick);
    toolBar->addSeparator();
    addButton("ToolButton9", imgAbout, QStringLiteral("About..."), &TfMain::AboutClick);
    return toolBar;
}

void TfMain::BuildCurrencyMenus() {
    GetCurrencyList(FPairList);
    for (const QString& name : FPairList) {
        for (QMenu* menu : {FPopup, FOpenCurr}) {
            QAction* item = menu->addAction(FImages.Icon(imgCurrency), name);
            item->setEnabled(true);
            // Each pair name gets one item in FPopup and one in FOpenCurr. Both pass the item's
            // text, the pair name, to CurrencyItemClick inside RunGuarded.
            connect(item, &QAction::triggered, this,
                    [this, item] { RunGuarded([this, item] { CurrencyItemClick(item->text()); }); });
        }
    }
}

void TfMain::ShowMakerStatus() {
    FBar->SetPanelText(1, QStringLiteral("Forex-KVT"));
}

QList<TfBrowse*> TfMain::BrowseWindows() const {
    QList<TfBrowse*> windows;
    for (QMdiSubWindow* window : FMdiArea->subWindowList()) {
        // Only sub windows that are TfBrowse objects are returned. Any other kind of sub window in
        // the area is skipped.
        if (auto* browse = qobject_cast<TfBrowse*>(window)) {
            windows.append(browse);
        }
    }
    return windows;
}

void TfMain::CurrencyItemClick(const QString& caption) {
    TfBrowse::OpenBrowseWindow(*this, caption);
}

void TfMain::SC1Click() {
    // A key has no cursor position, so F2 drops the popup at a fixed offset of (16, 32) from the
    // frame's outer top-left corner.
    FPopup->popup(frameGeometry().topLeft() + QPoint(16, 32));
}

void TfMain::ExitProgramClick() {
    FExitChosen = true;
    close();
}

void TfMain::CascadeWinClick() {
    // The grid gets the keyboard back only when CascadeWindows reports true.
    if (CascadeWindows(*FMdiArea)) {
        FocusActiveGrid();
    }
}

void TfMain::TileWinClick() {
    if (TileWindows(*FMdiArea)) {
        FocusActiveGrid();
    }
}

void TfMain::FocusActiveGrid() {
    if (auto* window = qobject_cast<TfBrowse*>(FMdiArea->currentSubWindow())) {
        window->FocusGrid();
    }
}

void TfMain::HelpClick() {
    OpenAppFile(QString::fromLatin1(HelpFileName));
}

void TfMain::TextHelpClick() {
    OpenAppFile(QString::fromLatin1(UserGuideFileName));
}

void TfMain::Readme1Click() {
    OpenAppFile(QString::fromLatin1(ReadmeFileName));
}

void TfMain::AboutClick() {
    ShowAboutBox(this);
}

void TfMain::FormActivate() {
    if (FFirstActivation) {
        FFirstActivation = false;
        // Shown once the activation itself has been handled, so the frame is fully up behind the box.
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { ShowAboutBox(this); }); });
    }
}

// A window manager adds its decorations around the size set at creation, which would push the frame's lower
// edge off the screen. Once the platform reports the decorations' size, the outer frame gets the screen minus
// the margins instead. Done once: later the user's own size stays.
void TfMain::FitOuterFrame() {
    // A maximized or full-screen frame is left alone, and fitting waits until the frame is in its
    // normal state and visible.
    if (FOuterFrameFitted || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // Example: an outer frame at (0, 0) with an inner client area at (4, 24) and 4-pixel side and
    // bottom borders gives margins of (4, 24, 4, 4). For a 1024 by 738 place, resize then sets
    // 1016 by 710. The inclusive right() and bottom() values cancel out in the differences.
    const QMargins decorations(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                               outer.bottom() - inner.bottom());
    const QScreen* screen = QApplication::primaryScreen();
    if (decorations.isNull() || screen == nullptr) {
        return; // not known yet, or none: the size set at creation is the outer size
    }
    // The flag is set before resize and move, because these raise Move and Resize events that come
    // back here.
    FOuterFrameFitted = true;
    const QRect wanted = MainFramePlace(screen->geometry());
    resize(wanted.width() - decorations.left() - decorations.right(),
           wanted.height() - decorations.top() - decorations.bottom());
    move(wanted.topLeft()); // a window's position is its outer frame's
}

bool TfMain::event(QEvent* event) {
    // Without a window manager a window may be shown but never activated; its first showing counts too.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
        FormActivate();
    }
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::WindowActivate) {
        FitOuterFrame();
    }
    return handled;
}

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == WM_PAIRWINDOW) {
        // When AppEventsMessage returns true, the event is consumed and its target never receives
        // it.
        return AppEventsMessage(event);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfMain::AppEventsMessage(QEvent* event) {
    const TPairWindowEvent* report = TPairWindowEvent::From(event);
    if (report == nullptr) {
        return false; // another sender's event of the same number: not ours to read
    }
    switch (report->Code()) {
    case pwActivated:
        FBar->SetPanelText(1, report->Name());
        // The key help shows the CTRL+TAB hint only when at least two sub windows are open at the
        // time of the report.
        FBar->SetPanelText(2, KeyHelp(FMdiArea->subWindowList().size() >= 2));
        return true;
    case pwDestroyed:
        // The maker name returns to panel 1 once the report's count is at most 1.
        if (report->Count() <= 1) {
            ShowMakerStatus();
        }
        return true;
    default:
        return false; // not ours: delivered to its target unchanged
    }
}

void TfMain::closeEvent(QCloseEvent* event) {
    // The area's current window, not its active one: a close request from the desktop (close box, taskbar,
    // window manager) often comes while another program has the focus, and the area then reports no active
    // window although one is open.
    if (!FExitChosen && !FMdiArea->subWindowList().isEmpty()) {
        QMdiSubWindow* current = FMdiArea->currentSubWindow();
        // When the area has no current window, the last entry in stacking order, the topmost
        // window, is closed instead.
        if (current == nullptr) { // none was ever active: the one in front
            current = FMdiArea->subWindowList(QMdiArea::StackingOrder).back();
        }
        // Ignoring the event keeps the frame open. Each close request closes only one sub window,
        // so the frame closes only when none are left or Exit program was chosen.
        event->ignore();
        current->close();
        return;
    }
    FPairList.clear();
    event->accept();
}

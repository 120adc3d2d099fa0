#include "fmBrowse.h"

#include "TBrowseHost.h"
#include "TColumnLinesDelegate.h"
#include "TMemTable.h"
#include "TPairChart.h"
#include "TRecordNavigator.h"
#include "TRowGrid.h"
#include "TSignalRec.h"
#include "TStatusPanelBar.h"
#include "TTableGridModel.h"
#include "fmInput.h"
#include "uChartData.h"
#include "uDM.h"
#include "uFonts.h"
#include "uForexAPI.h"
#include "uHandlerGuard.h"
#include "uImageList.h"
#include "uMessageBox.h"
#include "uPairReport.h"
#include "uPairWindowEvent.h"
#include "uWindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

TfBrowse* TfBrowse::OpenBrowseWindow(TBrowseHost& host, const QString& name) {
    QString pairName = name;
    pairName.remove(u'&');
    for (TfBrowse* window : host.BrowseWindows()) {
        if (window->FPairName == pairName) {
            ActivateChild(window);
            window->FocusGrid();
            return window;
        }
    }

    QMdiArea* area = host.MdiArea();
    const QList<QMdiSubWindow*> before = area->subWindowList(QMdiArea::CreationOrder);
    auto* window = new TfBrowse(host);
    area->addSubWindow(window);
    window->setGeometry(NewWindowPlace(area->viewport()->rect(), before.isEmpty() ? nullptr : before.back()));
    window->show(); // visible from its creation; activated before it has a name, so it reports nothing yet

    window->SetPairName(pairName);
    window->AttachTable(host.Dm().OpenCurrencyTable(pairName));
    QCoreApplication::postEvent(&host.ReportReceiver(), new TPairWindowEvent(pwActivated, pairName));
    window->raise();
    area->setActiveSubWindow(window);
    window->FocusGrid();
    return window;
}

void TfBrowse::ActivateChild(TfBrowse* w) {
    QMdiArea* area = w->mdiArea();
    if (area == nullptr) {
        return;
    }
    const qsizetype children = area->subWindowList().size();
    for (qsizetype i = 0; i < children && area->activeSubWindow() != w; ++i) {
        area->activateNextSubWindow();
    }
}

TfBrowse::TfBrowse(TBrowseHost& host) : QMdiSubWindow(nullptr), FHost(host), FDm(host.Dm()) {
    setObjectName(QStringLiteral("fBrowse"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("TALVERO - Automatic Day Trading System - Browse"));
    // A window of its own on the desktop, carrying its caption, as the platform's child windows do: desktop
    // tools and assistive programs find a pair's window by its name.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setWindowIcon(host.Images().Icon(imgChart));
    // A sizeable border and the system menu with its close box; no minimize or maximize buttons.
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TImageList& images = host.Images();
    auto* toolBar = new QToolBar(client);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setFixedHeight(29);
    toolBar->setIconSize(QSize(16, 16));
    auto addTool = [&](const char* name, int image, const char* hint, void (TfBrowse::*handler)()) {
        QAction* action =
            toolBar->addAction(images.Icon(image), QString::fromLatin1(hint), this, Guarded(this, handler));
        action->setObjectName(QString::fromLatin1(name));
        QWidget* button = toolBar->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the grid
        return action;
    };
    FToolNew = addTool("ToolNew", imgNewRecord, "New record", &TfBrowse::ToolNewClick);
    FToolEdit = addTool("ToolEdit", imgShowRecord, "Show record", &TfBrowse::ToolEditClick);
    FToolDelete = addTool("ToolDelete", imgDeleteRecord, "Delete record", &TfBrowse::ToolDeleteClick);
    toolBar->addSeparator();
    FToolChart = addTool("ToolChart", imgChart, "Chart", &TfBrowse::ToolChartClick);
    FToolChart->setCheckable(true); // drawn pressed while the chart shows
    FToolHTML = addTool("ToolHTML", imgReport, "HTML report", &TfBrowse::ToolHTMLClick);
    toolBar->addSeparator();
    FNavigator = new TRecordNavigator(this);
    FNavigator->setObjectName(QStringLiteral("Navigator"));
    connect(FNavigator, &TRecordNavigator::Clicked, this,
            [this](TNavigatorButton button) { RunGuarded([this, button] { NavigatorClick(button); }); });
    toolBar->addWidget(FNavigator);
    layout->addWidget(toolBar);

    auto* panel = new QWidget(client);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    FGrid = new TRowGrid(panel);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setFont(PointFont(QStringLiteral("Arial"), 8));
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setShowGrid(false);
    FGrid->setItemDelegate(new TColumnLinesDelegate(FGrid));
    FGrid->setWordWrap(false);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FGrid->horizontalHeader()->setHighlightSections(false);
    FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FGrid->verticalHeader()->setDefaultSectionSize(18);
    FGrid->verticalHeader()->setFixedWidth(14);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    FGrid->installEventFilter(this);
    // The double click is the grid's as a whole: on a cell, on the titles or the row indicator, or on the
    // empty space below the last row.
    for (QWidget* part :
         {FGrid->viewport(), FGrid->horizontalHeader()->viewport(), FGrid->verticalHeader()->viewport()}) {
        part->installEventFilter(this);
    }
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FBrowPopup->popup(FGrid->viewport()->mapToGlobal(at)); });
    panelLayout->addWidget(FGrid, 1);
    BuildChart();
    panelLayout->addWidget(FChart);
    layout->addWidget(panel, 1);

    FSbar = new TStatusPanelBar(
        {{88, Qt::AlignCenter, images.Icon(imgReport), {}},
         {88, Qt::AlignCenter, {}, {}},
         {0, Qt::AlignLeft, images.Icon(imgHelp),
          QStringLiteral("   INSERT - new record,  ENTER/DblClick - show record  DELETE - delete record")}},
        client);
    FSbar->setObjectName(QStringLiteral("sbar"));
    layout->addWidget(FSbar);
    setWidget(client);

    FBrowPopup = new QMenu(this);
    FBrowPopup->setObjectName(QStringLiteral("BrowPopup"));
    AddRecordCommands(FBrowPopup);
    connect(this, &QMdiSubWindow::aboutToActivate, this, &TfBrowse::FormActivate);
    // However the window became the active one (opened, Ctrl+Tab, its title clicked, its menu-bar entry), the
    // grid gets the keyboard once the area has handed its focus over: left to the area, the focus lands on the
    // window itself, where the grid's keys do nothing.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) {
            QTimer::singleShot(0, this, [this] { FocusGrid(); });
        }
    });
    FormCreate();
}

TfBrowse::~TfBrowse() {
    // The pair's table is the data module's, but only this window reaches it.
    FDm.CloseCurrencyTable(FTable);
}

void TfBrowse::FormCreate() {
    FPairName.clear();
    BuildWindowMenuEntry();
}

void TfBrowse::NavigatorClick(TNavigatorButton button) {
    if (FTable == nullptr) {
        return;
    }
    switch (button) {
    case TNavigatorButton::First:
        FTable->First();
        break;
    case TNavigatorButton::Prior:
        FTable->Prior();
        break;
    case TNavigatorButton::Next:
        FTable->Next();
        break;
    case TNavigatorButton::Last:
        FTable->Last();
        break;
    case TNavigatorButton::Refresh:
        // The file's rows when another writer changed it, else the rows as they are.
        FDm.RereadChangedFile(*FTable);
        FModel->Refresh();
        ShowCurrentRowInGrid();
        dsDataChange();
        RefreshShownChart();
    }
}

void TfBrowse::BuildChart() {
    auto* chart = new TPairChart(this);
    chart->setObjectName(QStringLiteral("chart"));
    // Hidden at first. The panel's layout sizes it only while it shows, so until it is first shown it keeps
    // this width (which a report made before then takes as the chart's), and a hidden chart keeps the width
    // it had when last shown.
    chart->resize(InitialChartWidth, chart->height());
    chart->hide();
    chart->setFocusPolicy(Qt::NoFocus); // zoomed and scrolled with the mouse; a click leaves the keys to the grid
    FChart = chart;
}

void TfBrowse::AddRecordCommands(QMenu* menu) {
    const TImageList& images = FHost.Images();
    menu->addAction(images.Icon(imgNewRecord), QStringLiteral("New record"), this,
                    Guarded(this, &TfBrowse::ToolNewClick))
        ->setObjectName(QStringLiteral("Newrecord1"));
    menu->addAction(images.Icon(imgShowRecord), QStringLiteral("Show record"), this,
                    Guarded(this, &TfBrowse::ToolEditClick))
        ->setObjectName(QStringLiteral("ShowEditrecord1"));
    menu->addAction(images.Icon(imgDeleteRecord), QStringLiteral("Delete record"), this,
                    Guarded(this, &TfBrowse::ToolDeleteClick))
        ->setObjectName(QStringLiteral("Deleterecord1"));
    menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    menu->addAction(images.Icon(imgChart), QStringLiteral("Show/Hide chart"), this,
                    Guarded(this, &TfBrowse::ToolChartClick))
        ->setObjectName(QStringLiteral("Showchart1"));
    menu->addAction(images.Icon(imgReport), QStringLiteral("HTML report"), this,
                    Guarded(this, &TfBrowse::ToolHTMLClick))
        ->setObjectName(QStringLiteral("HTMLreport1"));
}

void TfBrowse::BuildWindowMenuEntry() {
    // The window's own entry at the end of the main menu bar; it goes with the window.
    FWindowMenuEntry = new QMenu(this);
    FWindowMenuEntry->setObjectName(QStringLiteral("WindowMenuEntry"));
    AddRecordCommands(FWindowMenuEntry);
    connect(FWindowMenuEntry, &QMenu::aboutToShow, this, &TfBrowse::CurrMenuClick);
    FHost.BrowseMenuBar()->addMenu(FWindowMenuEntry);
}

void TfBrowse::RemoveWindowMenuEntry() {
    if (FWindowMenuEntry != nullptr) {
        FHost.BrowseMenuBar()->removeAction(FWindowMenuEntry->menuAction());
    }
}

void TfBrowse::SetPairName(const QString& name) {
    FPairName = name;
    setWindowTitle(name);
    FWindowMenuEntry->setTitle(name);
    FSbar->SetPanelText(0, name);
}

void TfBrowse::AttachTable(TMemTable* table) {
    FTable = table;
    FModel = new TTableGridModel(*table, SignalGridColumns(), PointFont(QStringLiteral("MS Sans Serif"), 8), this);
    FGrid->setModel(FModel);
    for (int column = 0; column < FModel->columnCount(); ++column) {
        FGrid->setColumnWidth(column, FModel->Column(column).Width);
    }
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!FSyncingGrid && current.isValid()) {
            FTable->SetRecNo(current.row() + 1);
        }
    });
    connect(table, &TMemTable::DataChanged, this, [this] {
        FModel->Refresh();
        ShowCurrentRowInGrid();
        dsDataChange();
    });
    connect(table, &TMemTable::CurrentChanged, this, [this] {
        FModel->CurrentRowMoved();
        ShowCurrentRowInGrid();
        dsDataChange();
    });
    ShowCurrentRowInGrid();
    dsDataChange();
    connect(&FDm, &Tdm::TableFileChanged, this, [this](TMemTable* changed) {
        if (changed == FTable) {
            RunGuarded([this] { FollowFile(); });
        }
    });
    FDm.FollowTableFile(*table);
}

void TfBrowse::FocusGrid() {
    const QMdiArea* area = mdiArea();
    if (area != nullptr && area->currentSubWindow() == this && FGrid->isVisible()) {
        FGrid->setFocus(Qt::OtherFocusReason);
    }
}

void TfBrowse::FollowFile() {
    if (FTable == nullptr) {
        return;
    }
    if (FCommandDepth > 0) {
        FFollowPending = true;
        return;
    }
    FFollowPending = false;
    if (FDm.RereadChangedFile(*FTable)) {
        RefreshShownChart();
    }
}

TfBrowse::TCommandScope::TCommandScope(TfBrowse& window) : FWindow(window) {
    ++FWindow.FCommandDepth;
}

TfBrowse::TCommandScope::~TCommandScope() {
    if (--FWindow.FCommandDepth == 0) {
        RunGuarded([this] { FWindow.CommandEnded(); });
    }
}

void TfBrowse::CommandEnded() {
    FocusGrid(); // after the generator dialog or a message box
    if (FFollowPending) {
        FollowFile();
    }
}

void TfBrowse::ShowCurrentRowInGrid() {
    const int row = FTable->RecNo() - 1;
    FSyncingGrid = true;
    if (row >= 0 && row < FModel->rowCount()) {
        const int column = std::max(FGrid->currentIndex().column(), 0);
        FGrid->setCurrentIndex(FModel->index(row, column));
        FGrid->selectRow(row);
    } else {
        FGrid->clearSelection();
    }
    FSyncingGrid = false;
}

void TfBrowse::dsDataChange() {
    const bool empty = FTable == nullptr || FTable->IsEmpty();
    FSbar->SetPanelText(1, empty ? QStringLiteral("Empty")
                                 : QStringLiteral("%1 of %2").arg(FTable->RecNo()).arg(FTable->RecordCount()));
    for (QAction* action : {FToolEdit, FToolDelete, FToolChart, FToolHTML}) {
        action->setEnabled(!empty);
    }
    const bool atFirst = empty || FTable->RecNo() <= 1;
    const bool atLast = empty || FTable->RecNo() >= FTable->RecordCount();
    FNavigator->ShowPosition(atFirst, atLast);
}

void TfBrowse::ToolNewClick() {
    const TCommandScope command(*this);
    TSignalRec record = MakeEmptySignalRec(RecordCurrency(FPairName));
    ActivateChild(this);
    if (!ShowGenerator(record)) {
        return;
    }
    FDm.StoreRecord(*FTable, record);
    RefreshShownChart();
}

void TfBrowse::ToolEditClick() {
    const TCommandScope command(*this);
    if (FTable->IsEmpty()) {
        return;
    }
    ActivateChild(this);
    TSignalRec record = MakeEmptySignalRec("");
    if (!FDm.ReadCurrentRecord(*FTable, record, FPairName)) {
        return;
    }
    if (!ShowGenerator(record)) {
        return;
    }
    FDm.UpdateCurrentRecord(*FTable, record);
    RefreshShownChart();
}

void TfBrowse::ToolDeleteClick() {
    const TCommandScope command(*this);
    if (FTable->IsEmpty()) {
        return;
    }
    ActivateChild(this);
    const TMessageButton answer = AskUser(this, {TMessageKind::Warning,
                                                 QStringLiteral("Warning"),
                                                 QStringLiteral("Delete record! Are you sure?"),
                                                 {TMessageButton::Yes, TMessageButton::No}});
    if (answer != TMessageButton::Yes) {
        return;
    }
    FDm.DeleteCurrentRecord(*FTable);
    RefreshShownChart();
}

void TfBrowse::ToolChartClick() {
    if (FTable->IsEmpty()) {
        FToolChart->setChecked(!FChart->isHidden());
        return;
    }
    FChart->setVisible(FChart->isHidden());
    FToolChart->setChecked(!FChart->isHidden());
    RefreshShownChart();
}

void TfBrowse::ToolHTMLClick() {
    const TCommandScope command(*this);
    if (!FTable->IsEmpty()) {
        WriteHtmlReport();
    }
}

void TfBrowse::CurrMenuClick() {
    ActivateChild(this);
}

bool TfBrowse::GridKeyDown(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ToolEditClick();
        return true;
    case Qt::Key_Insert:
        ToolNewClick();
        return true;
    case Qt::Key_Delete:
        ToolDeleteClick();
        return true;
    default:
        return false;
    }
}

bool TfBrowse::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == FGrid->viewport() || watched == FGrid->horizontalHeader()->viewport() ||
         watched == FGrid->verticalHeader()->viewport())) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            RunGuarded([this] { ToolEditClick(); });
            return true;
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }
    // The three keys are the window's commands, whatever modifier is held; the grid never sees them.
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        bool handled = false;
        RunGuarded([&] { handled = GridKeyDown(static_cast<QKeyEvent*>(event)->key()); });
        if (handled) {
            return true;
        }
    }
    if (watched == FGrid && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Insert || key == Qt::Key_Delete) {
            event->accept();
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void TfBrowse::FormActivate() {
    if (!FPairName.isEmpty()) {
        QCoreApplication::postEvent(&FHost.ReportReceiver(), new TPairWindowEvent(pwActivated, FPairName));
    }
}

bool TfBrowse::event(QEvent* event) {
    const bool handled = QMdiSubWindow::event(event);
    // Qt gives only top-level windows their caption on the desktop; this one gets it too.
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::WinIdChange) {
        if (QWindow* handle = windowHandle()) {
            handle->setTitle(windowTitle());
        }
    }
    return handled;
}

void TfBrowse::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    FChart->setFixedHeight(height() / 3); // a third of the outer height, shown or not
}

void TfBrowse::closeEvent(QCloseEvent* event) {
    // Counted while this window is still one of the area's: the area lets go of it as it closes.
    const QMdiArea* area = mdiArea();
    const int children = area != nullptr ? static_cast<int>(area->subWindowList().size()) : 1;
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted()) {
        return;
    }
    RemoveWindowMenuEntry();
    FormDestroy(children);
}

void TfBrowse::FormDestroy(int children) {
    if (FDestroyReported) {
        return;
    }
    FDestroyReported = true;
    QCoreApplication::postEvent(&FHost.ReportReceiver(), new TPairWindowEvent(pwDestroyed, {}, children));
}

void TfBrowse::RefreshShownChart() {
    if (!FChart->isHidden()) {
        RefreshChart();
    }
}

void TfBrowse::RefreshChart() {
    FChart->chart()->setTitle(QString());
    FChart->SetDecimals(FTable->Tag);
    // The series show the rows walked so far also when the walk fails.
    std::vector<TChartPoint> points;
    const auto show = qScopeGuard([&] { FChart->SetPoints(points); });
    CollectChartPoints(*FTable, points);
}

void TfBrowse::WriteHtmlReport() {
    RefreshChart(); // whether the chart shows or not: the picture is drawn from fresh series
    // A hidden chart keeps the width it last had (or its first width).
    const QString report = WritePairReport(*FTable, windowTitle(), FChart->width(), DataFilePath,
                                           [this](const QString& picture) { FChart->SavePicture(picture); });
    // A report that was not written is not opened.
    platform::ShellOpen(report);
}

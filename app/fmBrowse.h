#pragma once

// The browse window of one currency pair: its history in a grid, newest first, with the commands to create,
// show and delete records, the pair's chart and the HTML report. It reports to the window that holds it
// (TBrowseHost, the main window) by posted WM_PAIRWINDOW events.

#include <QMdiSubWindow>
#include <QString>

class QAction;
class TPairChart;
class QMenu;
class QTableView;
class TMemTable;
class TStatusPanelBar;
class TTableGridModel;
class TBrowseHost;
class TRecordNavigator;
enum class TNavigatorButton : int;
class Tdm;

class TfBrowse : public QMdiSubWindow {
    Q_OBJECT
public:
    // The pair's window: an open one is brought to the front, else a new one is made. "&" marks in the name
    // are removed.
    static TfBrowse* OpenBrowseWindow(TBrowseHost& host, const QString& name);
    // Brings w to the front by stepping through the area's windows.
    static void ActivateChild(TfBrowse* w);

    explicit TfBrowse(TBrowseHost& host);
    ~TfBrowse() override;

    const QString& PairName() const { return FPairName; }
    TMemTable* Table() const { return FTable; }

    // Handlers, under the names the program's documents use.
    void ToolNewClick();
    void ToolEditClick();
    void ToolDeleteClick();
    void ToolChartClick();
    void ToolHTMLClick();
    void CurrMenuClick();
    void dsDataChange();

    // Gives the grid the keyboard when this is the area's current window, so that the keys the status bar
    // names work at once.
    void FocusGrid();
    // Shows the rows of the pair's file when another writer changed it; a visible chart is refilled. While a
    // command of the window runs (its dialogs and boxes included) this waits for the command's end.
    void FollowFile();

    // Refills the chart's three series from the table, oldest row at the left.
    void RefreshChart();
    // Writes the pair's HTML report with the chart's picture in the data folder and opens the report.
    void WriteHtmlReport();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;               // FormClose
    void resizeEvent(QResizeEvent* event) override;             // FormResize
    bool eventFilter(QObject* watched, QEvent* event) override; // GridKeyDown

private:
    // Marks a command of the window (and what it shows) from its start to its end: the file is followed and
    // the grid gets the keyboard back once the outermost one ends.
    class TCommandScope {
    public:
        explicit TCommandScope(TfBrowse& window);
        ~TCommandScope();
        TCommandScope(const TCommandScope&) = delete;
        TCommandScope& operator=(const TCommandScope&) = delete;

    private:
        TfBrowse& FWindow;
    };

    void CommandEnded();
    void FormCreate();
    void FormActivate();
    void FormDestroy(int children); // children: the browse windows open, this one included
    void BuildWindowMenuEntry();
    void RemoveWindowMenuEntry();
    void AddRecordCommands(QMenu* menu);
    void AttachTable(TMemTable* table);
    void SetPairName(const QString& name);
    void ShowCurrentRowInGrid();
    bool GridKeyDown(int key);
    void NavigatorClick(TNavigatorButton button);
    void BuildChart();
    // Refreshes the chart if it shows; a hidden chart is refreshed when it is shown.
    void RefreshShownChart();

    // The chart's width until it is first shown.
    static constexpr int InitialChartWidth = 466;

    TBrowseHost& FHost;
    Tdm& FDm; // outlives the main window and its browse windows
    QString FPairName;
    TMemTable* FTable = nullptr; // owned by the data module
    TTableGridModel* FModel = nullptr;
    QTableView* FGrid = nullptr;
    TPairChart* FChart = nullptr;
    TStatusPanelBar* FSbar = nullptr;
    QMenu* FBrowPopup = nullptr;
    QMenu* FWindowMenuEntry = nullptr;
    QAction* FToolNew = nullptr;
    QAction* FToolEdit = nullptr;
    QAction* FToolDelete = nullptr;
    QAction* FToolChart = nullptr;
    QAction* FToolHTML = nullptr;
    TRecordNavigator* FNavigator = nullptr;
    int FCommandDepth = 0;
    bool FFollowPending = false; // the file changed while a command ran
    bool FSyncingGrid = false;
    bool FDestroyReported = false;
};

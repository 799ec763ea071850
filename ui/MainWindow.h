#pragma once
// The main window: menus, toolbar, the status bar with the progress pane, and the two grids
// one above the other, Domain Evaluation (table Temp) and Domain Monitoring (table Main). It
// owns the floating wizard window and the recent-database list, and opens dropped files.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>

#include "ui/RecentDatabaseList.h"

class CVexmoorDoc;
struct BatchOutcome;
class DomainGrid;
class LogPane;
class QtFrontEnd;
class SignalsDialog;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // Height of the Domain Evaluation pane when the window first shows; the Domain
    // Monitoring pane takes the rest.
    static constexpr int kEvaluationPaneHeight = 350;
    // Where the wizard first appears: this far left of the frame's right edge, this far below
    // its top.
    static constexpr int kWizardRightOffset = 564;
    static constexpr int kWizardTop = 82;

    MainWindow(CVexmoorDoc& doc, QtFrontEnd& frontEnd, QWidget* parent = nullptr);
    ~MainWindow() override;

    DomainGrid* EvaluationGrid() const { return m_pEvalGrid; }
    DomainGrid* MonitoringGrid() const { return m_pMonitorGrid; }
    QProgressBar* ProgressBar() const { return m_pProgressBar; }
    QLabel* ProgressLabel() const { return m_pProgressLabel; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    LogPane* Log() const { return m_pLogPane; }

    // Reloads both grids from their tables and shows the document's title.
    void ReloadGrids();

    // Opens a database file as File > Open does: an opened file goes to the front of the
    // recent list; one that cannot be opened is reported in a message box and leaves the list.
    bool OpenDatabase(const QString& path);
    // Puts a database opened elsewhere (the command line) at the front of the recent list.
    void AddRecentDatabase(const QString& path);
    QStringList RecentDatabases() const { return m_recent.Entries(); }

    // Tools > Wizard: creates the wizard window on first use and places it where the user
    // last left it, or near the top right of the frame, always wholly on the screen that
    // holds the frame; later calls show it again where the user left it.
    void ShowWizard();
    // Where the wizard goes on `screen` (available area) for a frame at `frame`: the
    // remembered top-left corner when there is one, else near the frame's top right; moved
    // and cut down so that the whole wizard lies on the screen.
    static QRect WizardPlacement(const QRect& frame, const QRect& screen, QSize wizard,
                                 const QPoint* remembered);

    // When Domain Evaluation holds rows about to be cleared (New, Open, Exit), asks whether
    // to move them to monitoring, export them or discard them. False when the user cancels
    // (or the export was not written): the caller then does nothing.
    bool KeepEvaluationRows();
    // Before the window closes: writes what the jobs queued; when that fails, asks whether to
    // quit anyway. False when the user keeps the window open.
    bool WriteQueuedBeforeLeaving();
    // SIGINT, SIGTERM or SIGHUP: stops the batch, writes what it found, keeps the rows under
    // evaluation and ends the event loop, asking nothing.
    void QuitOnSignal();

    // How often the window looks at whether a batch runs, to enable its commands.
    static constexpr int kBusyPollMs = 200;
    // How long the end of a batch shows a full bar before it returns to empty.
    static constexpr int kDoneShownMs = 3000;

  signals:
    // A batch started (true) or ended or was stopped (false).
    void busyChanged(bool busy);

  public:
    // Used around the export's file dialog.
    bool IsWizardVisible() const;
    void HideWizard();
    void RestoreWizard();

  protected:
    // Makes the wizard window (the Control window with its four pages), parented to this
    // frame; null when it cannot be made.
    virtual QWidget* CreateWizard();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateLogPane();
    QWidget* CreatePane(const QString& caption, DomainGrid* grid, QProgressBar* progress);
    QAction* AddAction(QMenu* menu, const QString& text, const char* name);
    void UpdateTitle();
    void UpdateRecentMenu();

    // Message 1124: writes the jobs' queued commands, redisplays both tables, beeps.
    void OnFlushRequested();
    // Message 1125: the progress text, shown at once.
    void OnProgressText(const QString& text);
    void OnProgressBar(int percent);
    // A database step failed: the status bar, the Log pane and a box (one at a time).
    void OnError(const QString& text);
    // Looks whether a batch runs, enables the commands that depend on it and tells the
    // wizard when that changes.
    void UpdateCommandStates();
    // A batch has ended or been stopped: the bar and the status bar say so, with what it
    // did and which hosts failed.
    void ShowBatchEnd(const BatchOutcome& outcome);

    void OnNewDatabase();
    void OnOpenDatabase();
    void OnSaveDatabaseAs();
    void OnOpenRecent(int index);
    void OnEditCommand(const char* slot);
    void OnNextPane();
    // True when the table was written to a file.
    bool OnExport(const char* table);
    void OnSettings();
    // Tools > Link Signals: the signals store's lists and an import of a new one.
    void OnLinkSignals();
    void OnHelpTopics();
    void OnAbout();
    QString DatabaseFolder() const;

    CVexmoorDoc& m_doc;
    QtFrontEnd& m_frontEnd;
    RecentDatabaseList m_recent;

    QSplitter* m_pSplitter = nullptr;
    DomainGrid* m_pEvalGrid = nullptr;
    DomainGrid* m_pMonitorGrid = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QLabel* m_pProgressLabel = nullptr;
    QToolBar* m_pToolBar = nullptr;
    LogPane* m_pLogPane = nullptr;
    QMenu* m_pFileMenu = nullptr;
    QAction* m_pExitAction = nullptr;
    QAction* m_pRecentSeparator = nullptr;
    QAction* m_pNoRecent = nullptr;
    std::array<QAction*, RecentDatabaseList::kMaxEntries> m_recentActions{};
    // The wizard is a top-level tool window of its own; it is never destroyed while the
    // frame lives (closing it only hides it).
    QPointer<QWidget> m_pWizard;
    // Tools > Link Signals, made on first use; it stops a running import when destroyed.
    QPointer<SignalsDialog> m_pSignals;
    bool m_bPanesPlaced = false;
    QAction* m_pStopAction = nullptr;
    QTimer m_busyPoll;
    QTimer m_doneTimer;
    // Writes what a running batch queued every few seconds.
    QTimer m_flushTimer;
    bool m_bBusy = false;
    bool m_bErrorShown = false;
};

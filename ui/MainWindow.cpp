/*
 * Builds the main window around one document and its front end: two DomainGrid panes in a vertical
 * splitter (the "Temp" evaluation table above a progress bar's pane, the "Main" monitoring table
 * below), menus, a toolbar, a status bar and a log dock. Signals from the front end drive the
 * flow: a flush request writes the queued results to the database, reloads the grids and, once
 * nothing runs, shows how the batch ended. Timers flush periodically while the document is busy,
 * poll the busy state to enable Stop and emit busyChanged, and clear the finished progress bar.
 * New, Open and Exit all pass through KeepEvaluationRows, which asks what to do with rows still
 * under evaluation before they would be cleared. A non-modal wizard window is placed beside the
 * main frame, kept on screen, and its position is remembered in the user's settings.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <chrono>
#include <string>

#include "app/CVexmoorDoc.h"
#include "db/CDomainDatabase.h"
#include "db/CellText.h"
#include "ui/AboutDialog.h"
#include "ui/AppIcon.h"
#include "ui/BatchNotifier.h"
#include "ui/BusyCursor.h"
#include "ui/Clipboard.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/FileDialog.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/QtFrontEnd.h"
#include "ui/SettingsDialog.h"
#include "ui/SignalsDialog.h"
#include "ui/WizardWindow.h"

namespace {

// Used by both Open and Save As for database files; Save As also passes "mdb" as the default
// suffix.
const QString kDatabaseFilter = QStringLiteral("Kestrova Files (*.mdb)");
// The export's two formats, chosen by the file type: the program's own (", " between fields)
// and plain RFC 4180 CSV. No "All Files": an export is always a CSV file.
const QString kCsvFilter = QStringLiteral("CSV (Comma delimited) Files (*.csv)");
const QString kRfc4180Filter = QStringLiteral("CSV, RFC 4180 (for spreadsheets) Files (*.csv)");
// Also the label's text before any progress arrives; CreateStatusBar sizes the label from a wider
// sample.
const QString kProgressAtStart = QStringLiteral(" Progress: ");
// Shared by the progress bar and each pane's caption label, so both strips over a grid have the
// same height.
constexpr int kCaptionHeight = 20;
constexpr int kStatusMessageMs = 5000;
// A running batch writes what it found at least this often.
constexpr int kFlushIntervalMs = 3000;
// How long such a flush waits for a file another program is writing to: the window does not
// freeze for the connection's whole busy time-out, and what is not written stays queued.
constexpr int kPeriodicFlushWaitMs = 250;
// Pixel width to which a recent path is elided in the middle in the File menu.
constexpr int kRecentTextWidth = 420;
// How long Exit waits for the jobs of a batch it stops.
constexpr std::chrono::milliseconds kExitStopWait{5000};
// How long the summary of a batch stays in the status bar.
constexpr int kSummaryShownMs = 30000;

// Returns a fresh settings object on each call; the keys below are "Group/Name" paths inside it.
QSettings UserSettings() {
    return QSettings(QStringLiteral("Harrowfield"), QStringLiteral("Kestrova"));
}
const QString kStatusBarKey = QStringLiteral("Window/StatusBarVisible");
const QString kLogPaneKey = QStringLiteral("Window/LogPaneVisible");
// Written by the destructor while a wizard exists and read back the next time ShowWizard creates
// one.
const QString kWizardKey = QStringLiteral("Window/WizardPosition");

// The user manual this build or install carries: beside an installed program first, then in
// the source tree it was built from.
QString HelpFile() {
    // Tried in order and the first existing file wins; canonicalFilePath also resolves the "/../"
    // of the installed candidate.
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/../") +
            QStringLiteral(KESTROVA_INSTALL_DOCDIR) + QStringLiteral("/manual/index.html"),
        QStringLiteral(KESTROVA_SOURCE_MANUAL),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    // Empty when neither candidate exists; OnHelpTopics then says the manual could not be found.
    return {};
}

}  // namespace

MainWindow::MainWindow(CVexmoorDoc& doc, QtFrontEnd& frontEnd, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_frontEnd(frontEnd) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(KestrovaIcon());

    // "Temp" and "Main" are table names; OnExport and KeepEvaluationRows pass the same names to
    // the document.
    m_pEvalGrid = new DomainGrid("Temp");
    m_pEvalGrid->setObjectName(QStringLiteral("evaluationGrid"));
    m_pEvalGrid->SetDocument(&m_doc);
    m_pEvalGrid->setWhatsThis(
        tr("Domain Evaluation: the candidates being worked on. Click a row to copy its domain."));
    m_pMonitorGrid = new DomainGrid("Main");
    m_pMonitorGrid->setObjectName(QStringLiteral("monitoringGrid"));
    m_pMonitorGrid->SetDocument(&m_doc);
    m_pMonitorGrid->setWhatsThis(tr("Domain Monitoring: the domains kept for the long run."));

    m_pProgressBar = new QProgressBar;
    m_pProgressBar->setObjectName(QStringLiteral("progressBar"));
    // Percent scale: OnProgressBar passes percents straight through and ShowBatchEnd sets 100 at a
    // finished batch.
    m_pProgressBar->setRange(0, 100);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setTextVisible(false);
    m_pProgressBar->setFixedHeight(kCaptionHeight);
    m_pProgressBar->setWhatsThis(tr("How much of the running tasks is done."));

    m_pSplitter = new QSplitter(Qt::Vertical);
    m_pSplitter->setObjectName(QStringLiteral("gridSplitter"));
    // Neither pane can be dragged down to zero height and vanish.
    m_pSplitter->setChildrenCollapsible(false);
    m_pSplitter->addWidget(CreatePane(tr("Domain Evaluation:"), m_pEvalGrid, m_pProgressBar));
    m_pSplitter->addWidget(CreatePane(tr("Domain Monitoring:"), m_pMonitorGrid, nullptr));
    // Growing the window grows the monitoring pane; the evaluation pane keeps its height.
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_pSplitter);

    // Order matters: the toolbar, the status bar and the log pane look up actions and the View
    // menu that CreateMenus makes, by object name; UpdateRecentMenu needs the recent actions it
    // made.
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateLogPane();
    UpdateRecentMenu();
    setAcceptDrops(true);

    // The front end writes the evaluation rows into this grid's model.
    m_frontEnd.SetEvaluationModel(m_pEvalGrid->Model());
    connect(&m_frontEnd, &QtFrontEnd::flushRequested, this, &MainWindow::OnFlushRequested);
    connect(&m_frontEnd, &QtFrontEnd::reloadRequested, this, &MainWindow::ReloadGrids);
    connect(&m_frontEnd, &QtFrontEnd::progressTextChanged, this, &MainWindow::OnProgressText);
    connect(&m_frontEnd, &QtFrontEnd::progressBarChanged, this, &MainWindow::OnProgressBar);
    connect(&m_frontEnd, &QtFrontEnd::errorReported, this, &MainWindow::OnError);
    // A long batch writes its results every few seconds, not only when it ends or its queue
    // is full: a crash or a lost session loses little, and memory does not fill.
    m_flushTimer.setInterval(kFlushIntervalMs);
    // A file another program holds fails a try after kPeriodicFlushWaitMs on this thread;
    // after a failed try the next ones are spaced out (about 30 s).
    connect(&m_flushTimer, &QTimer::timeout, this, [this, skip = 0]() mutable {
        if (!m_doc.IsBusy()) {
            return;
        }
        // A failed try sets skip to 9, so with a 3000 ms interval nine ticks (27 s) pass idle and
        // the tenth tries again, about 30 s after the failure.
        if (skip > 0) {
            --skip;
            return;
        }
        // Success leaves skip at 0, so the next tick tries again; an idle document never flushes
        // here.
        if (m_doc.FlushQueued(kPeriodicFlushWaitMs) != DBR_OK) {
            skip = 9;
        }
    });
    m_flushTimer.start();

    // After a batch ends, keeps the full bar for kDoneShownMs and then empties it, unless a new
    // batch has made the window busy meanwhile.
    m_doneTimer.setSingleShot(true);
    m_doneTimer.setInterval(kDoneShownMs);
    connect(&m_doneTimer, &QTimer::timeout, this, [this] {
        if (!m_bBusy) {
            m_pProgressBar->setValue(0);
        }
    });
    // Polling keeps Stop's enabled state and busyChanged in step with the document between
    // front-end signals, such as after Start Monitoring.
    m_busyPoll.setInterval(kBusyPollMs);
    connect(&m_busyPoll, &QTimer::timeout, this, &MainWindow::UpdateCommandStates);
    m_busyPoll.start();
    // Sets Stop's state at once instead of after the first poll.
    UpdateCommandStates();
    // After the flush handler above, so that it counts what the flush wrote.
    new BatchNotifier(m_doc, m_frontEnd, this);

    UpdateTitle();
}

// The QPointer is null once the wizard has been deleted, so only a wizard still alive has its
// position saved.
MainWindow::~MainWindow() {
    if (!m_pWizard.isNull()) {
        UserSettings().setValue(kWizardKey, m_pWizard->pos());
    }
}

// ---------------------------------------------------------------- layout

QWidget* MainWindow::CreatePane(const QString& caption, DomainGrid* grid, QProgressBar* progress) {
    // Stacks an optional progress bar, a gray caption and the grid, which takes all spare height
    // (stretch 1); the splitter adopts the returned widget.
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (progress != nullptr) {
        layout->addWidget(progress);
    }
    auto* label = new QLabel(caption);
    // For example "evaluationGrid" gives "evaluationGridCaption".
    label->setObjectName(grid->objectName() + QStringLiteral("Caption"));
    label->setFixedHeight(kCaptionHeight);
    label->setContentsMargins(10, 0, 0, 0);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    label->setPalette(palette);
    layout->addWidget(label);
    layout->addWidget(grid, 1);
    return pane;
}

// The object name is what later findChild lookups in CreateToolBar and CreateStatusBar go by, so
// the names here and there must match.
QAction* MainWindow::AddAction(QMenu* menu, const QString& text, const char* name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Creates every menu action; the toolbar and the View menu's Toolbar and Log toggles are added
// later by the other Create methods.
void MainWindow::CreateMenus() {
    QStyle* style = QApplication::style();

    // ---- File
    m_pFileMenu = menuBar()->addMenu(tr("&File"));
    m_pFileMenu->setObjectName(QStringLiteral("menuFile"));
    QAction* newDb = AddAction(m_pFileMenu, tr("&New Database"), "actionNewDatabase");
    newDb->setShortcut(QKeySequence::New);
    newDb->setIcon(
        QIcon::fromTheme(QStringLiteral("document-new"), style->standardIcon(QStyle::SP_FileIcon)));
    newDb->setStatusTip(tr("Create a new database from the template"));
    connect(newDb, &QAction::triggered, this, &MainWindow::OnNewDatabase);

    QAction* openDb = AddAction(m_pFileMenu, tr("&Open Database..."), "actionOpenDatabase");
    openDb->setShortcut(QKeySequence::Open);
    openDb->setIcon(QIcon::fromTheme(QStringLiteral("document-open"),
                                     style->standardIcon(QStyle::SP_DialogOpenButton)));
    openDb->setStatusTip(tr("Open an existing database"));
    connect(openDb, &QAction::triggered, this, &MainWindow::OnOpenDatabase);

    QAction* saveAs = AddAction(m_pFileMenu, tr("Save Database &As..."), "actionSaveDatabaseAs");
    saveAs->setStatusTip(tr("Save the database under a new name"));
    connect(saveAs, &QAction::triggered, this, &MainWindow::OnSaveDatabaseAs);

    // The disabled "Recent Database" line shows only while the list is empty; the kMaxEntries
    // actions start without text and UpdateRecentMenu fills or hides them.
    m_pRecentSeparator = m_pFileMenu->addSeparator();
    m_pNoRecent = AddAction(m_pFileMenu, tr("Recent Database"), "actionNoRecentDatabase");
    m_pNoRecent->setEnabled(false);
    for (int i = 0; i < RecentDatabaseList::kMaxEntries; ++i) {
        QAction* recent = m_pFileMenu->addAction(QString());
        recent->setObjectName(QStringLiteral("actionRecentDatabase%1").arg(i + 1));
        // Each action captures its index, not a path, so it opens whatever entry holds that
        // position when it is triggered.
        connect(recent, &QAction::triggered, this, [this, i] { OnOpenRecent(i); });
        m_recentActions[i] = recent;
    }
    m_pFileMenu->addSeparator();
    m_pExitAction = AddAction(m_pFileMenu, tr("E&xit"), "actionExit");
    m_pExitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_pExitAction->setStatusTip(tr("Quit Kestrova"));
    // Exit goes through close(), so closeEvent's questions about a running batch and unsaved rows
    // still apply.
    connect(m_pExitAction, &QAction::triggered, this, &QWidget::close);

    // ---- Edit: acts on the widget that has the focus.
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    // slot names a no-argument method that OnEditCommand invokes on the focused widget; icon is a
    // theme name, with ":/icons/<name>.png" as the fallback.
    struct EditCommand {
        const char* name;
        QString text;
        const char* slot;
        const char* icon;
        QList<QKeySequence> keys;
    };
    const EditCommand editCommands[] = {
        {"actionCut",
         tr("Cu&t"),
         "cut",
         "edit-cut",
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {"actionCopy",
         tr("&Copy"),
         "copy",
         "edit-copy",
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {"actionPaste",
         tr("&Paste"),
         "paste",
         "edit-paste",
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
    };
    for (const EditCommand& command : editCommands) {
        QAction* action = AddAction(edit, command.text, command.name);
        action->setShortcuts(command.keys);
        action->setIcon(QIcon::fromTheme(
            QString::fromLatin1(command.icon),
            QIcon(QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(command.icon)))));
        // The lambda captures the literal's pointer, which outlives the local array.
        const char* slot = command.slot;
        connect(action, &QAction::triggered, this, [this, slot] { OnEditCommand(slot); });
    }

    // ---- View
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("menuView"));
    // "&Toolbar" is the toolbar's own toggle, put in front of this one.
    QAction* status = AddAction(view, tr("&Status Bar"), "actionStatusBar");
    status->setCheckable(true);
    // Defaults to shown on a first run; CreateStatusBar applies this state to the bar.
    status->setChecked(UserSettings().value(kStatusBarKey, true).toBool());
    status->setStatusTip(tr("Show or hide the status bar"));

    // ---- Tools
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("menuTools"));
    QAction* wizard = AddAction(tools, tr("&Wizard"), "actionWizard");
    wizard->setStatusTip(tr("Show the wizard"));
    connect(wizard, &QAction::triggered, this, &MainWindow::ShowWizard);

    QAction* exportEval =
        AddAction(tools, tr("Export Domain &Evaluation..."), "actionExportEvaluation");
    exportEval->setStatusTip(tr("Write the Domain Evaluation table to a CSV file"));
    connect(exportEval, &QAction::triggered, this, [this] { OnExport("Temp"); });

    QAction* exportMonitor =
        AddAction(tools, tr("Export Domain M&onitoring..."), "actionExportMonitoring");
    exportMonitor->setStatusTip(tr("Write the Domain Monitoring table to a CSV file"));
    connect(exportMonitor, &QAction::triggered, this, [this] { OnExport("Main"); });

    tools->addSeparator();
    QAction* monitor = AddAction(tools, tr("Start &Monitoring"), "actionStartMonitoring");
    monitor->setStatusTip(
        tr("Measure the monitored domains again on the engines they were "
           "measured on"));
    // The batch starts without a busy signal here; the busy poll then enables Stop.
    connect(monitor, &QAction::triggered, this, [this] { m_doc.StartMonitoring(); });

    QAction* stop = AddAction(tools, tr("&Stop"), "actionStop");
    m_pStopAction = stop;
    stop->setIcon(QIcon::fromTheme(QStringLiteral("process-stop"),
                                   style->standardIcon(QStyle::SP_BrowserStop)));
    stop->setToolTip(tr("Stop all tasks"));
    stop->setStatusTip(tr("Stop all tasks"));
    // Enabled only while the document is busy, by UpdateCommandStates.
    connect(stop, &QAction::triggered, this, [this] { m_doc.Stop(); });

    QAction* signalsAction = AddAction(tools, tr("&Link Signals..."), "actionLinkSignals");
    signalsAction->setStatusTip(
        tr("What the web graph ranks and top lists hold, and an import of a newer one"));
    connect(signalsAction, &QAction::triggered, this, &MainWindow::OnLinkSignals);

    QAction* settings = AddAction(tools, tr("Se&ttings..."), "actionSettings");
    settings->setStatusTip(tr("Threads, time-out and the engines' queries"));
    connect(settings, &QAction::triggered, this, &MainWindow::OnSettings);

    // ---- Help
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* topics = AddAction(help, tr("&Help Topics"), "actionHelpTopics");
    topics->setShortcut(QKeySequence(Qt::Key_F1));
    topics->setStatusTip(tr("Open the help"));
    connect(topics, &QAction::triggered, this, &MainWindow::OnHelpTopics);

    QAction* about = AddAction(help, tr("&About Kestrova..."), "actionAbout");
    about->setIcon(style->standardIcon(QStyle::SP_MessageBoxInformation));
    about->setStatusTip(tr("Program information and version"));
    connect(about, &QAction::triggered, this, &MainWindow::OnAbout);

    // F6 and Shift+F6 move between the two panes.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        // These actions sit in no menu; added to the window itself, their shortcuts work wherever
        // the focus is inside it, and both keys toggle between the panes.
        auto* pane = new QAction(this);
        pane->setShortcut(key);
        connect(pane, &QAction::triggered, this, &MainWindow::OnNextPane);
        addAction(pane);
    }
}

// Reuses the menu's actions, so a toolbar button and its menu entry share enabled state, shortcut
// and handler.
void MainWindow::CreateToolBar() {
    m_pToolBar = addToolBar(tr("Toolbar"));
    m_pToolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_pToolBar->setIconSize(QSize(16, 16));
    const auto action = [this](const char* name) {
        return findChild<QAction*>(QString::fromLatin1(name));
    };
    m_pToolBar->addAction(action("actionNewDatabase"));
    m_pToolBar->addAction(action("actionOpenDatabase"));
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(action("actionCut"));
    m_pToolBar->addAction(action("actionCopy"));
    m_pToolBar->addAction(action("actionPaste"));
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(action("actionAbout"));
    // Shift+F1 enters What's This mode, where clicking a grid or the progress bar shows its
    // whatsThis text.
    QAction* whatsThis = QWhatsThis::createAction(this);
    whatsThis->setObjectName(QStringLiteral("actionContextHelp"));
    whatsThis->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    m_pToolBar->addAction(whatsThis);
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(action("actionStop"));

    // View > Toolbar is the toolbar's own toggle, so that it also follows a toolbar closed
    // from its context menu.
    QAction* toggle = m_pToolBar->toggleViewAction();
    toggle->setObjectName(QStringLiteral("actionToolbar"));
    toggle->setText(tr("&Toolbar"));
    toggle->setStatusTip(tr("Show or hide the toolbar"));
    auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("menuView"));
    // Inserted before Status Bar; with the Log toggle appended later the View menu reads Toolbar,
    // Status Bar, Log.
    view->insertAction(action("actionStatusBar"), toggle);
}

void MainWindow::CreateStatusBar() {
    m_pProgressLabel = new QLabel(kProgressAtStart);
    m_pProgressLabel->setObjectName(QStringLiteral("progressLabel"));
    // Wide enough for the longest text ("100 %"), so the label does not resize while the percent
    // grows.
    m_pProgressLabel->setMinimumWidth(
        m_pProgressLabel->fontMetrics().horizontalAdvance(QStringLiteral(" Progress: 100 % ")));
    m_pProgressLabel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->addPermanentWidget(m_pProgressLabel);
    // Shown unless the user hid it in an earlier run; View > Status Bar toggles it and the
    // choice is remembered.
    QAction* toggle = findChild<QAction*>(QStringLiteral("actionStatusBar"));
    // Applies the state read from settings; after that each toggle both shows or hides the bar and
    // stores the choice.
    statusBar()->setVisible(toggle->isChecked());
    connect(toggle, &QAction::toggled, this, [this](bool visible) {
        statusBar()->setVisible(visible);
        UserSettings().setValue(kStatusBarKey, visible);
    });
}

void MainWindow::CreateLogPane() {
    // Visible by default on a first run; the toggle below stores each change, including one made
    // with the pane's close button.
    m_pLogPane = new LogPane(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pLogPane);
    m_pLogPane->setVisible(UserSettings().value(kLogPaneKey, true).toBool());
    // View > Log is the pane's own toggle, so that it also follows the pane's close button.
    QAction* toggle = m_pLogPane->toggleViewAction();
    toggle->setObjectName(QStringLiteral("actionLogPane"));
    toggle->setText(tr("&Log"));
    toggle->setStatusTip(tr("Show or hide the log of what the batches ended with"));
    connect(toggle, &QAction::toggled, this,
            [](bool visible) { UserSettings().setValue(kLogPaneKey, visible); });
    menuBar()->findChild<QMenu*>(QStringLiteral("menuView"))->addAction(toggle);
}

// Sizes can only be set once real geometry exists, hence the first show; activating the layout
// makes the splitter's height reflect the docked log. With a splitter 700 px high and a 5 px
// handle, total is 695 and monitoring gets 695 minus the evaluation height, floored at 0.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_bPanesPlaced) {
        m_bPanesPlaced = true;
        // The log starts a few lines high; the grids keep the rest.
        resizeDocks({m_pLogPane}, {m_pLogPane->StartHeight()}, Qt::Vertical);
        layout()->activate();
        const int total = m_pSplitter->height() - m_pSplitter->handleWidth();
        m_pSplitter->setSizes({kEvaluationPaneHeight, std::max(0, total - kEvaluationPaneHeight)});
    }
}

// Three steps, each able to cancel the close: a running batch is stopped (waiting up to 5 s) and
// its results flushed, any results still queued are written, then the evaluation rows are dealt
// with. An ignored event leaves the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_doc.IsBusy()) {
        const int answer = MessageBox::Show(
            this,
            tr("A task is still running. Stop it and quit? What it has found so far is "
               "written to the database."),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Question);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        BusyCursor busy;
        m_doc.StopAndWait(kExitStopWait);
        // Flushes, reloads the grids and, now that nothing runs, shows and logs how the batch
        // ended.
        OnFlushRequested();
    }
    if (!WriteQueuedBeforeLeaving()) {
        event->ignore();
        return;
    }
    if (!KeepEvaluationRows()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// A document without a title shows the program's name alone.
void MainWindow::UpdateTitle() {
    const QString title = QString::fromStdString(m_doc.Title());
    setWindowTitle(title.isEmpty() ? QStringLiteral("Kestrova")
                                   : title + QStringLiteral(" - Kestrova"));
}

// ---------------------------------------------------------------- the two messages

void MainWindow::ReloadGrids() {
    // Without a database only the title is refreshed; repainting is off during each reload so a
    // grid is painted once, not row by row.
    if (m_doc.DomainDB() != nullptr) {
        BusyCursor busy;
        for (DomainGrid* grid : {m_pEvalGrid, m_pMonitorGrid}) {
            grid->setUpdatesEnabled(false);
            grid->Reload(m_doc);
            grid->setUpdatesEnabled(true);
        }
    }
    UpdateTitle();
}

// Returns true when nothing is left to write; after one more flush attempt, leftovers need the
// user's consent, and the question quotes the status bar's current message, where OnError leaves
// the last error.
bool MainWindow::WriteQueuedBeforeLeaving() {
    if (m_doc.QueuedResults() == 0) {
        return true;
    }
    BusyCursor busy;
    m_doc.FlushQueued();
    const std::size_t waiting = m_doc.QueuedResults();
    if (waiting == 0) {
        return true;
    }
    return MessageBox::Show(this,
                            tr("%1 results could not be written to the database (%2). Quit "
                               "anyway and lose them?")
                                .arg(waiting)
                                .arg(statusBar()->currentMessage()),
                            QMessageBox::Yes | QMessageBox::Cancel,
                            QMessageBox::Warning) == QMessageBox::Yes;
}

// Stops, writes and keeps the evaluation rows without showing any dialog.
void MainWindow::QuitOnSignal() {
    // No question can be asked: the batch stops, what it found is written, and the rows under
    // evaluation stay in the database for the next start instead of being emptied unseen.
    m_doc.StopAndWait(kExitStopWait);
    m_doc.FlushQueued();
    m_doc.KeepTempAtClose();
    // exit(), not quit(): quit() would first try to close the window, whose close asks.
    QCoreApplication::exit(0);
}

// The status bar shows the error without a time-out and the log keeps it with its time; the flag
// is cleared when the box closes, so the next error opens a box again.
void MainWindow::OnError(const QString& text) {
    statusBar()->showMessage(text);
    m_pLogPane->AddEntry(text);
    if (m_bErrorShown) {
        return;  // one box at a time; the status bar and the log keep the newer lines
    }
    m_bErrorShown = true;
    MessageBox::Show(this, text, QMessageBox::Ok, QMessageBox::Warning);
    m_bErrorShown = false;
}

// Does nothing without a database; otherwise writes the queue, reloads both grids and beeps, and
// the batch outcome is taken only once the document is idle.
void MainWindow::OnFlushRequested() {
    if (!m_doc.HasDatabase()) {
        return;
    }
    m_doc.FlushQueued();
    ReloadGrids();
    m_frontEnd.Beep();
    // Message 1124 comes at the end of a batch, at a stop, and when the jobs' queue is full;
    // only the first two leave nothing running.
    if (!m_doc.IsBusy()) {
        ShowBatchEnd(m_doc.TakeBatchOutcome());
    }
    UpdateCommandStates();
}

// A zero that arrives while the done timer runs is dropped, so the bar stays full until the timer
// empties it.
void MainWindow::OnProgressBar(int percent) {
    // The end of a batch resets the bar; the full bar of "Done" stays a moment first.
    if (percent == 0 && m_doneTimer.isActive()) {
        return;
    }
    m_pProgressBar->setValue(percent);
}

// Stop's state is set on every call; busyChanged is emitted only on a change, and becoming busy
// cancels the done timer so it cannot empty the new batch's bar.
void MainWindow::UpdateCommandStates() {
    const bool busy = m_doc.IsBusy();
    m_pStopAction->setEnabled(busy);
    if (busy == m_bBusy) {
        return;
    }
    m_bBusy = busy;
    if (busy) {
        m_doneTimer.stop();
    }
    emit busyChanged(busy);
}

// With text "A" and reports "B" and "C", the status bar shows "A B. C." for 30 s; the tooltip and
// log add one failed host per line. A stopped batch leaves the bar as it is instead of filling it,
// and an empty text logs nothing.
void MainWindow::ShowBatchEnd(const BatchOutcome& outcome) {
    // What the jobs said of their work (an import's counts) follows the summary.
    QString text = QString::fromStdString(outcome.text);
    for (const std::string& line : outcome.reports) {
        text += QLatin1Char(' ') + QString::fromStdString(line) + QLatin1Char('.');
    }
    statusBar()->showMessage(text, kSummaryShownMs);
    // The tip names every failed host, where the message names the first few.
    QString tip = text;
    for (const std::string& line : outcome.failures) {
        tip += QLatin1Char('\n') + QString::fromStdString(line);
    }
    statusBar()->setToolTip(tip);
    if (!text.isEmpty()) {
        m_pLogPane->AddEntry(tip);
    }
    if (!outcome.stopped) {
        m_pProgressBar->setValue(100);
        m_doneTimer.start();
    }
    // A job that stored nothing because of a failure (a list that cannot be read) says why.
    if (!outcome.jobFailures.empty()) {
        QStringList reasons;
        for (const std::string& line : outcome.jobFailures) {
            reasons << QString::fromStdString(line);
        }
        m_pLogPane->AddEntry(reasons.join(QLatin1Char('\n')));
        // Logged before the box opens, so the reasons are kept even while the box waits.
        MessageBox::Show(this, reasons.join(QLatin1Char('\n')), QMessageBox::Ok);
    }
}

// repaint() paints at once rather than at the event loop's next pass; a hidden label, such as
// under a hidden status bar, is not painted.
void MainWindow::OnProgressText(const QString& text) {
    m_pProgressLabel->setText(text);
    if (m_pProgressLabel->isVisible()) {
        m_pProgressLabel->repaint();
    }
}

// ---------------------------------------------------------------- database files

QString MainWindow::DatabaseFolder() const {
    // Empty when no database has a path, and the file dialogs then start in their own default
    // folder.
    const std::string path = m_doc.DatabasePath();
    if (path.empty()) {
        return {};
    }
    return QFileInfo(QString::fromStdString(path)).absolutePath();
}

// Returns true when the caller may go on. A count of zero or less goes on without asking; Move
// copies the rows to monitoring, Export goes on only if the export succeeded, and Cancel or
// closing the box stops the caller.
bool MainWindow::KeepEvaluationRows() {
    if (!m_doc.HasDatabase()) {
        return true;
    }
    const int rows = m_doc.CountRows("Temp");
    if (rows <= 0) {
        return true;
    }
    const int answer = MessageBox::Ask(
        this,
        tr("%1 domains under evaluation will be cleared: move them to monitoring, export them, "
           "or discard?")
            .arg(rows),
        {{QMessageBox::Yes, tr("&Move to Monitoring")},
         {QMessageBox::Save, tr("&Export...")},
         {QMessageBox::Discard, tr("&Discard")},
         {QMessageBox::Cancel, tr("Cancel")}},
        QMessageBox::Cancel);
    switch (answer) {
        case QMessageBox::Yes: {
            BusyCursor busy;
            m_doc.AddAllToMonitoring();
            return true;
        }
        case QMessageBox::Save:
            return OnExport("Temp");
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void MainWindow::OnNewDatabase() {
    if (!KeepEvaluationRows()) {
        return;
    }
    m_doc.OnNewDocument();
    UpdateTitle();
}

// A file that passes the type check but fails to open still costs the evaluation rows already
// dealt with; either failure removes the path from the recent list and explains, with the
// document's reason when it gives one.
bool MainWindow::OpenDatabase(const QString& path) {
    // A file that is not a database is refused before anything is asked or changed: the
    // open database and its title stay.
    const bool isDatabase = CDomainDatabase::IsDatabaseFile(path.toStdString());
    if (isDatabase && !KeepEvaluationRows()) {
        return false;
    }
    const bool opened = isDatabase && m_doc.OnOpenDocument(path.toStdString());
    // Refreshed on failure too, since a failed open may have changed the document's title.
    UpdateTitle();
    if (!opened) {
        m_recent.Remove(path);
        UpdateRecentMenu();
        const std::string reason = m_doc.OpenError();
        MessageBox::Show(this,
                         reason.empty() ? tr("%1 could not be opened as a database.").arg(path)
                                        : tr("%1 could not be opened as a database: %2.")
                                              .arg(path, QString::fromStdString(reason)),
                         QMessageBox::Ok);
        return false;
    }
    AddRecentDatabase(path);
    return true;
}

// Rebuilt after each change so the numbered entries match the list's order.
void MainWindow::AddRecentDatabase(const QString& path) {
    m_recent.Add(path);
    UpdateRecentMenu();
}

void MainWindow::OnOpenDatabase() {
    const QString path =
        FileDialog::GetOpenFileName(this, tr("Open Database"), DatabaseFolder(), kDatabaseFilter);
    if (!path.isEmpty()) {
        OpenDatabase(path);
    }
}

void MainWindow::OnSaveDatabaseAs() {
    const QString path = FileDialog::GetSaveFileName(this, tr("Save Database As"), DatabaseFolder(),
                                                     kDatabaseFilter, QStringLiteral("mdb"), true);
    if (path.isEmpty()) {
        return;
    }
    const bool saved = m_doc.OnSaveDocument(path.toStdString());
    UpdateTitle();
    if (!saved) {
        MessageBox::Show(this, tr("The database could not be saved as %1.").arg(path),
                         QMessageBox::Ok);
        return;
    }
    AddRecentDatabase(path);
}

// The list may have shrunk since the menu was built, hence the bounds check.
void MainWindow::OnOpenRecent(int index) {
    const QStringList entries = m_recent.Entries();
    if (index >= 0 && index < entries.size()) {
        OpenDatabase(entries[index]);
    }
}

void MainWindow::UpdateRecentMenu() {
    const QStringList& entries = m_recent.Entries();
    m_pNoRecent->setVisible(entries.isEmpty());
    for (int i = 0; i < RecentDatabaseList::kMaxEntries; ++i) {
        QAction* action = m_recentActions[i];
        if (i < entries.size()) {
            // A long path keeps its start and end with "..." in the middle; the full path is the
            // entry's status tip.
            const QString shown = fontMetrics().elidedText(QDir::toNativeSeparators(entries[i]),
                                                           Qt::ElideMiddle, kRecentTextWidth);
            // "&&" keeps an ampersand of the path from becoming a mnemonic.
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(
                QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&"))));
            action->setStatusTip(entries[i]);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

// Only a drop whose first URL is a local file is accepted; anything else is refused with the usual
// no-drop cursor.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasUrls() && !data->urls().isEmpty() &&
        data->urls().constFirst().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty() ||
        !data->urls().constFirst().isLocalFile()) {
        return;
    }
    event->acceptProposedAction();
    activateWindow();
    // Only the first of several dropped files is opened: there is one database at a time.
    OpenDatabase(data->urls().constFirst().toLocalFile());
}

// ---------------------------------------------------------------- commands

void MainWindow::OnEditCommand(const char* slot) {
    // A focused widget with a matching no-argument method, such as a line edit's cut, copy or
    // paste, does the command itself; otherwise only Copy in a grid does something, and Cut or
    // Paste there does nothing.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return;
    }
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        QMetaObject::invokeMethod(focus, slot);
        return;
    }
    // In a grid, Copy puts the domains of the selected rows on the clipboard, one a line.
    auto* grid = qobject_cast<DomainGrid*>(focus);
    if (grid == nullptr || qstrcmp(slot, "copy") != 0) {
        return;
    }
    QStringList urls;
    for (const std::string& url : grid->SelectedUrls()) {
        urls.append(QString::fromStdString(url));
    }
    if (!urls.isEmpty()) {
        Clipboard::SetText(urls.join(QLatin1Char('\n')));
    }
}

void MainWindow::OnNextPane() {
    // From the evaluation grid the focus goes to monitoring; from anywhere else, including the
    // monitoring grid, it goes to evaluation.
    DomainGrid* next = m_pEvalGrid->hasFocus() ? m_pMonitorGrid : m_pEvalGrid;
    next->setFocus(Qt::ShortcutFocusReason);
}

// The wizard is hidden while the dialog and messages are up and shown again afterwards. Returns
// true only when the file was written; a cancelled dialog or a refused replace returns false,
// which KeepEvaluationRows passes on so a close or open stops.
bool MainWindow::OnExport(const char* table) {
    const bool wizardWasVisible = IsWizardVisible();
    if (wizardWasVisible) {
        HideWizard();
    }
    QString filter;
    QString path = FileDialog::GetSaveFileName(this, tr("Save As"), QString(),
                                               kCsvFilter + QStringLiteral(";;") + kRfc4180Filter,
                                               QStringLiteral("csv"), false, &filter);
    // The question before an existing file is replaced is asked here, not by the dialog, so
    // that it is asked once whichever dialog the desktop shows.
    if (!path.isEmpty() && QFileInfo(path).isFile() &&
        MessageBox::Show(this, tr("%1 already exists.\nDo you want to replace it?").arg(path),
                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        path.clear();
    }
    bool exported = false;
    if (!path.isEmpty()) {
        ExportOptions options;
        options.replace = true;  // asked above
        // The filter picked in the dialog decides the format; anything but the RFC 4180 filter
        // gives the program's own format.
        options.format = filter == kRfc4180Filter ? CsvFormat::kRfc4180 : CsvFormat::kClassic;
        // The 16 columns, and those the user has chosen to see in the table's grid.
        const DomainGrid* grid = std::string_view(table) == "Main" ? m_pMonitorGrid : m_pEvalGrid;
        const std::vector<const ColumnInfo*> extra =
            grid != nullptr ? grid->ShownExtraColumns() : std::vector<const ColumnInfo*>();
        const int rc = m_doc.ExportTable(table, path.toStdString(), extra, options);
        switch (rc) {
            case DBR_OK:
                exported = true;
                statusBar()->showMessage(tr("Exported to %1.").arg(path), kStatusMessageMs);
                break;
            case DBR_NOT_OPEN:
                MessageBox::Show(this, tr("No database is open: nothing was exported."),
                                 QMessageBox::Ok);
                break;
            case DBR_FILE_FAILED:
            // Replacing was already agreed to above, so an existing target is reported as a write
            // failure.
            case DBR_TARGET_EXISTS:
                MessageBox::Show(this, tr("The export failed: %1 could not be written.").arg(path),
                                 QMessageBox::Ok);
                break;
            case DBR_TARGET_IS_DATABASE:
                MessageBox::Show(this,
                                 tr("The export failed: %1 is a database, which an export never "
                                    "replaces.")
                                     .arg(path),
                                 QMessageBox::Ok);
                break;
            default:
                MessageBox::Show(this,
                                 tr("The export stopped at a database error: %1 was not "
                                    "written.")
                                     .arg(path),
                                 QMessageBox::Ok);
                break;
        }
    }
    if (wizardWasVisible) {
        RestoreWizard();
    }
    return exported;
}

void MainWindow::OnSettings() {
    ShowSettingsDialog(this, &m_doc);
}

// Created once, on first use, as a child of the window; later calls refresh its status only when
// no import is running, then bring it to the front.
void MainWindow::OnLinkSignals() {
    // Not modal: an import of a large list may run for long while the user goes on working.
    if (!m_pSignals) {
        m_pSignals = new SignalsDialog(m_doc, this);
        // The grids' signal columns read the new list.
        connect(m_pSignals, &SignalsDialog::imported, this, &MainWindow::ReloadGrids);
    } else if (!m_pSignals->IsImporting()) {
        m_pSignals->ShowStatus();
    }
    m_pSignals->show();
    m_pSignals->raise();
    m_pSignals->activateWindow();
}

void MainWindow::OnHelpTopics() {
    const QString file = HelpFile();
    if (file.isEmpty()) {
        MessageBox::Show(this, tr("The user manual could not be found."), QMessageBox::Ok);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
        MessageBox::Show(this, tr("The help file %1 could not be opened.").arg(file),
                         QMessageBox::Ok);
    }
}

void MainWindow::OnAbout() {
    AboutDialog about(this);
    about.exec();
}

// ---------------------------------------------------------------- the wizard window

QWidget* MainWindow::CreateWizard() {
    // ShowWizard treats a null result as a failure and tries again on the next command.
    return new WizardWindow(m_doc, *this);
}

// The first call creates, sizes and places the wizard; later calls only show it again if hidden,
// where it was. If the wizard is deleted the QPointer turns null and the next call builds a new
// one.
void MainWindow::ShowWizard() {
    if (m_pWizard.isNull()) {
        QWidget* wizard = CreateWizard();
        if (wizard == nullptr) {
            return;  // the next Wizard command tries again
        }
        m_pWizard = wizard;
        m_pWizard->adjustSize();
        const QVariant saved = UserSettings().value(kWizardKey);
        const QPoint remembered = saved.toPoint();
        const QScreen* on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        const QRect available = on != nullptr ? on->availableGeometry() : QRect();
        // The wizard's decoration is not known before it is shown: take the frame's.
        const QSize decoration = frameGeometry().size() - geometry().size();
        const QRect place =
            WizardPlacement(frameGeometry(), available, m_pWizard->size() + decoration,
                            saved.isValid() ? &remembered : nullptr);
        // Placement may shrink the wizard to fit the screen; only then is its size fixed to the
        // smaller inner size.
        if (const QSize inner = place.size() - decoration; inner != m_pWizard->size()) {
            m_pWizard->setFixedSize(inner);
        }
        m_pWizard->move(place.topLeft());
        m_pWizard->show();
        m_pWizard->raise();
        return;
    }
    if (!m_pWizard->isVisible()) {
        m_pWizard->show();
    }
}

// Pure function of its arguments: without a remembered position the wizard's top-left sits
// kWizardRightOffset left of the frame's right edge and kWizardTop below its top. On a 0,0
// 1920x1040 screen, a 400x600 wizard remembered at (1800, 900) ends at (1520, 440); a 400x1200 one
// is cut to 400x1040 first.
QRect MainWindow::WizardPlacement(const QRect& frame, const QRect& screen, QSize wizard,
                                  const QPoint* remembered) {
    QPoint at = remembered != nullptr ? *remembered
                                      : QPoint(frame.x() + frame.width() - kWizardRightOffset,
                                               frame.y() + kWizardTop);
    // Without screen geometry the point and size are used unchecked.
    if (screen.isEmpty()) {
        return {at, wizard};
    }
    // Bounding the size first keeps each clamp's upper limit at or above its lower one.
    const QSize size = wizard.boundedTo(screen.size());
    at.setX(std::clamp(at.x(), screen.left(), screen.left() + screen.width() - size.width()));
    at.setY(std::clamp(at.y(), screen.top(), screen.top() + screen.height() - size.height()));
    return {at, size};
}

// False both when no wizard exists and when it is hidden.
bool MainWindow::IsWizardVisible() const {
    return !m_pWizard.isNull() && m_pWizard->isVisible();
}

void MainWindow::HideWizard() {
    if (!m_pWizard.isNull()) {
        m_pWizard->hide();
    }
}

// Shows the wizard where it was hidden; ShowWizard's placement is not repeated.
void MainWindow::RestoreWizard() {
    if (!m_pWizard.isNull()) {
        m_pWizard->show();
    }
}

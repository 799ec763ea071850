#include "ui/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/CVexmoorDoc.h"
#include "db/CDomainDatabase.h"
#include "ui/DomainGrid.h"
#include "ui/QtFrontEnd.h"

namespace {

const QString kFileFilter = QStringLiteral("Kestrova Files (*.mdb)");
const QString kProgressIdle = QStringLiteral(" Progress: ");
constexpr int kCaptionHeight = 20;
constexpr int kStatusMessageMs = 5000;

}  // namespace

MainWindow::MainWindow(CVexmoorDoc& doc, QtFrontEnd& frontEnd, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_frontEnd(frontEnd) {
    m_pEvalGrid = new DomainGrid("Temp");
    m_pEvalGrid->setObjectName(QStringLiteral("evaluationGrid"));
    m_pMonitorGrid = new DomainGrid("Main");
    m_pMonitorGrid->setObjectName(QStringLiteral("monitoringGrid"));

    m_pProgressBar = new QProgressBar;
    m_pProgressBar->setObjectName(QStringLiteral("progressBar"));
    m_pProgressBar->setRange(0, 100);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setTextVisible(false);
    m_pProgressBar->setFixedHeight(kCaptionHeight);

    m_pSplitter = new QSplitter(Qt::Vertical);
    m_pSplitter->setObjectName(QStringLiteral("gridSplitter"));
    m_pSplitter->setChildrenCollapsible(false);
    m_pSplitter->addWidget(CreatePane(tr("Domain Evaluation:"), m_pEvalGrid, m_pProgressBar));
    m_pSplitter->addWidget(CreatePane(tr("Domain Monitoring:"), m_pMonitorGrid, nullptr));
    // Growing the window grows the monitoring pane; the evaluation pane keeps its height.
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_pSplitter);

    CreateMenus();

    m_pProgressLabel = new QLabel(kProgressIdle);
    m_pProgressLabel->setObjectName(QStringLiteral("progressLabel"));
    m_pProgressLabel->setMinimumWidth(
        m_pProgressLabel->fontMetrics().horizontalAdvance(QStringLiteral(" Progress: 100 % ")));
    statusBar()->addPermanentWidget(m_pProgressLabel);

    m_frontEnd.SetEvaluationModel(m_pEvalGrid->Model());
    connect(&m_frontEnd, &QtFrontEnd::flushRequested, this, &MainWindow::OnFlushRequested);
    connect(&m_frontEnd, &QtFrontEnd::reloadRequested, this, &MainWindow::ReloadGrids);
    connect(&m_frontEnd, &QtFrontEnd::progressTextChanged, m_pProgressLabel, &QLabel::setText);
    connect(&m_frontEnd, &QtFrontEnd::progressBarChanged, m_pProgressBar, &QProgressBar::setValue);

    UpdateTitle();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::CreatePane(const QString& caption, DomainGrid* grid, QProgressBar* progress) {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (progress != nullptr) {
        layout->addWidget(progress);
    }
    auto* label = new QLabel(caption);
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

void MainWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));

    QAction* newDb = file->addAction(tr("&New Database"), this, &MainWindow::OnNewDatabase);
    newDb->setObjectName(QStringLiteral("actionNewDatabase"));
    newDb->setShortcut(QKeySequence::New);

    QAction* openDb = file->addAction(tr("&Open Database..."), this, &MainWindow::OnOpenDatabase);
    openDb->setObjectName(QStringLiteral("actionOpenDatabase"));
    openDb->setShortcut(QKeySequence::Open);

    QAction* saveAs =
        file->addAction(tr("Save Database &As..."), this, &MainWindow::OnSaveDatabaseAs);
    saveAs->setObjectName(QStringLiteral("actionSaveDatabaseAs"));

    file->addSeparator();
    QAction* exit = file->addAction(tr("E&xit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("actionExit"));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_bPanesPlaced) {
        m_bPanesPlaced = true;
        const int total = m_pSplitter->height() - m_pSplitter->handleWidth();
        m_pSplitter->setSizes({kEvaluationPaneHeight, std::max(0, total - kEvaluationPaneHeight)});
    }
}

void MainWindow::UpdateTitle() {
    const QString title = QString::fromStdString(m_doc.Title());
    setWindowTitle(title.isEmpty() ? QStringLiteral("Kestrova")
                                   : title + QStringLiteral(" - Kestrova"));
}

void MainWindow::ReloadGrids() {
    CDomainDatabase* db = m_doc.DomainDB();
    if (db != nullptr) {
        for (DomainGrid* grid : {m_pEvalGrid, m_pMonitorGrid}) {
            grid->setUpdatesEnabled(false);
            grid->Reload(db);
            grid->setUpdatesEnabled(true);
        }
    }
    UpdateTitle();
}

void MainWindow::OnFlushRequested() {
    CDomainDatabase* db = m_doc.DomainDB();
    if (db == nullptr || !db->IsOpen()) {
        return;
    }
    db->FlushStrStack();
    ReloadGrids();
    m_frontEnd.Beep();
}

QString MainWindow::DatabaseFolder() const {
    const CDomainDatabase* db = m_doc.DomainDB();
    if (db == nullptr || db->DatabasePath().empty()) {
        return {};
    }
    return QFileInfo(QString::fromStdString(db->DatabasePath())).absolutePath();
}

void MainWindow::OnNewDatabase() {
    m_doc.OnNewDocument();
    UpdateTitle();
}

void MainWindow::OnOpenDatabase() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Database"), DatabaseFolder(), kFileFilter);
    if (path.isEmpty()) {
        return;
    }
    if (!m_doc.OnOpenDocument(path.toStdString())) {
        statusBar()->showMessage(tr("%1 could not be opened as a database.").arg(path),
                                 kStatusMessageMs);
    }
    UpdateTitle();
}

void MainWindow::OnSaveDatabaseAs() {
    QString path =
        QFileDialog::getSaveFileName(this, tr("Save Database As"), DatabaseFolder(), kFileFilter);
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".mdb");
    }
    if (!m_doc.OnSaveDocument(path.toStdString())) {
        statusBar()->showMessage(tr("The database could not be saved as %1.").arg(path),
                                 kStatusMessageMs);
    }
    UpdateTitle();
}

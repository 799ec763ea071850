#pragma once
// The main window: the File menu, the status bar with the progress text, and the two grids
// one above the other, Domain Evaluation (table Temp) and Domain Monitoring (table Main).

#include <QMainWindow>

class CVexmoorDoc;
class DomainGrid;
class QtFrontEnd;
class QAction;
class QLabel;
class QProgressBar;
class QSplitter;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // Height of the Domain Evaluation pane when the window first shows; the Domain
    // Monitoring pane takes the rest.
    static constexpr int kEvaluationPaneHeight = 350;

    MainWindow(CVexmoorDoc& doc, QtFrontEnd& frontEnd, QWidget* parent = nullptr);
    ~MainWindow() override;

    DomainGrid* EvaluationGrid() const { return m_pEvalGrid; }
    DomainGrid* MonitoringGrid() const { return m_pMonitorGrid; }
    QProgressBar* ProgressBar() const { return m_pProgressBar; }
    QLabel* ProgressLabel() const { return m_pProgressLabel; }

    // Reloads both grids from their tables and shows the document's title.
    void ReloadGrids();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateMenus();
    QWidget* CreatePane(const QString& caption, DomainGrid* grid, QProgressBar* progress);
    void UpdateTitle();

    // Message 1124: writes the jobs' queued commands, redisplays both tables, beeps.
    void OnFlushRequested();
    void OnNewDatabase();
    void OnOpenDatabase();
    void OnSaveDatabaseAs();
    QString DatabaseFolder() const;

    CVexmoorDoc& m_doc;
    QtFrontEnd& m_frontEnd;
    QSplitter* m_pSplitter = nullptr;
    DomainGrid* m_pEvalGrid = nullptr;
    DomainGrid* m_pMonitorGrid = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QLabel* m_pProgressLabel = nullptr;
    bool m_bPanesPlaced = false;
};

#pragma once
// The window's side of the front-end interface. Job threads call it; every call is posted
// onto the UI thread, where it becomes a signal for the window or a change of the Domain
// Evaluation model. Nothing here waits for the UI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <mutex>
#include <string>
#include <vector>

#include "app/FrontEnd.h"

class DomainTableModel;

class QtFrontEnd : public QObject, public FrontEnd {
    Q_OBJECT

  public:
    // How long rows appended by jobs wait before they are inserted into the grid together.
    static constexpr int kAppendBatchMs = 50;
    // The pause between the two tones of the beep.
    static constexpr int kBeepGapMs = 100;
    // The shortest time between two progress updates of the window: jobs step the progress
    // after every item, far more often than anyone can read it.
    static constexpr int kProgressIntervalMs = 20;

    explicit QtFrontEnd(QObject* parent = nullptr);
    ~QtFrontEnd() override;

    // UI thread: the model that receives the rows appended by jobs (the Domain Evaluation
    // grid's); rows arriving while none is set, or after it is destroyed, are dropped.
    void SetEvaluationModel(DomainTableModel* model);

    // FrontEnd, callable from any thread.
    void Post1124() override;
    void Post1125(const std::string& progressText) override;
    void AppendEvaluationRow(const std::string& domain) override;
    void SetProgressBar(int percent) override;
    void ReloadGrids() override;
    void Beep() override;
    void OpenUrl(const std::string& url) override;
    // Emits errorReported from the event loop (never inside the failed operation).
    void ReportError(const std::string& text) override;
    // The same: the window shows a flush that is tried again as it shows an error.
    void ReportRetry(const std::string& text) override { ReportError(text); }

    // UI thread: inserts the rows waiting for the next batch now.
    void DrainPendingRows();
    // UI thread: forgets the rows waiting for the next batch; a reload is about to show the
    // table as the database has it.
    void DiscardPendingRows();
    std::size_t PendingRowCount() const;

  signals:
    // Message 1124: flush the string stack, reload both grids, beep.
    void flushRequested();
    // Message 1125: the progress text for the status bar.
    void progressTextChanged(const QString& text);
    void progressBarChanged(int percent);
    void reloadRequested();
    // One tone of the two-tone notification has sounded.
    void toneSounded();
    // A database step failed: the line to show the user.
    void errorReported(const QString& text);

  private:
    void StartDrainTimer();
    void SoundTone();

    // UI thread: delivers the newest progress now, or once kProgressIntervalMs have passed
    // since the last delivery.
    void ScheduleProgress();
    void DeliverProgress();
    void PostProgress();

    QPointer<DomainTableModel> m_evaluationModel;
    QTimer m_drainTimer;
    mutable std::mutex m_pendingLock;
    std::vector<std::string> m_pendingRows;

    // Jobs report progress after every item: only the newest text and position matter, so
    // one update at a time waits for the UI thread and carries the latest values.
    mutable std::mutex m_progressLock;
    std::string m_strProgressText;
    int m_nProgressBar = 0;
    bool m_bTextChanged = false;
    bool m_bBarChanged = false;
    bool m_bProgressPosted = false;
    // UI thread: when progress was last delivered.
    QElapsedTimer m_progressClock;
};

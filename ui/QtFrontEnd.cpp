#include "ui/QtFrontEnd.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "app/BrowserUrl.h"
#include "ui/DomainTableModel.h"

QtFrontEnd::QtFrontEnd(QObject* parent) : QObject(parent) {
    m_drainTimer.setSingleShot(true);
    m_drainTimer.setInterval(kAppendBatchMs);
    connect(&m_drainTimer, &QTimer::timeout, this, &QtFrontEnd::DrainPendingRows);
}

QtFrontEnd::~QtFrontEnd() = default;

void QtFrontEnd::SetEvaluationModel(DomainTableModel* model) {
    m_evaluationModel = model;
}

// Every call below is queued on this object, which lives on the UI thread: the lambda runs
// there, and is dropped with the object if it is gone by then. The window connects to the
// signals with itself as context, so a destroyed window receives nothing.

void QtFrontEnd::Post1124() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Every row waiting here has its command queued already; the flush and reload
            // that follow show it from the database.
            DiscardPendingRows();
            emit flushRequested();
        },
        Qt::QueuedConnection);
}

void QtFrontEnd::Post1125(const std::string& progressText) {
    {
        std::lock_guard lock(m_progressLock);
        m_strProgressText = progressText;
        m_bTextChanged = true;
    }
    PostProgress();
}

void QtFrontEnd::PostProgress() {
    bool post = false;
    {
        std::lock_guard lock(m_progressLock);
        post = !m_bProgressPosted;
        m_bProgressPosted = true;
    }
    if (post) {
        QMetaObject::invokeMethod(
            this, [this] { ScheduleProgress(); }, Qt::QueuedConnection);
    }
}

void QtFrontEnd::ScheduleProgress() {
    const qint64 wait =
        m_progressClock.isValid() ? kProgressIntervalMs - m_progressClock.elapsed() : 0;
    if (wait <= 0) {
        DeliverProgress();
    } else {
        QTimer::singleShot(static_cast<int>(wait), this, &QtFrontEnd::DeliverProgress);
    }
}

void QtFrontEnd::DeliverProgress() {
    QString text;
    int percent = 0;
    bool textChanged = false;
    bool barChanged = false;
    {
        std::lock_guard lock(m_progressLock);
        text = QString::fromStdString(m_strProgressText);
        percent = m_nProgressBar;
        textChanged = std::exchange(m_bTextChanged, false);
        barChanged = std::exchange(m_bBarChanged, false);
        m_bProgressPosted = false;
    }
    m_progressClock.start();
    if (barChanged) {
        emit progressBarChanged(percent);
    }
    if (textChanged) {
        emit progressTextChanged(text);
    }
}

void QtFrontEnd::AppendEvaluationRow(const std::string& domain) {
    bool first = false;
    {
        std::lock_guard lock(m_pendingLock);
        first = m_pendingRows.empty();
        m_pendingRows.push_back(domain);
    }
    // Only the row that opens a batch wakes the UI thread; the others ride along.
    if (first) {
        QMetaObject::invokeMethod(
            this, [this] { StartDrainTimer(); }, Qt::QueuedConnection);
    }
}

void QtFrontEnd::SetProgressBar(int percent) {
    {
        std::lock_guard lock(m_progressLock);
        m_nProgressBar = std::clamp(percent, 0, 100);
        m_bBarChanged = true;
    }
    PostProgress();
}

void QtFrontEnd::ReloadGrids() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            DiscardPendingRows();
            emit reloadRequested();
        },
        Qt::QueuedConnection);
}

void QtFrontEnd::Beep() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            SoundTone();
            QTimer::singleShot(kBeepGapMs, this, [this] { SoundTone(); });
        },
        Qt::QueuedConnection);
}

void QtFrontEnd::ReportError(const std::string& text) {
    QMetaObject::invokeMethod(
        this, [this, line = QString::fromStdString(text)] { emit errorReported(line); },
        Qt::QueuedConnection);
}

void QtFrontEnd::OpenUrl(const std::string& url) {
    if (!IsBrowserUrl(url)) {
        return;  // only web pages go to the desktop's handlers
    }
    QMetaObject::invokeMethod(
        this,
        [address = QString::fromStdString(url)] {
            QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
        },
        Qt::QueuedConnection);
}

void QtFrontEnd::DrainPendingRows() {
    std::vector<std::string> batch;
    {
        std::lock_guard lock(m_pendingLock);
        batch.swap(m_pendingRows);
    }
    if (!batch.empty() && m_evaluationModel) {
        m_evaluationModel->AppendRows(std::move(batch));
    }
}

void QtFrontEnd::DiscardPendingRows() {
    std::lock_guard lock(m_pendingLock);
    m_pendingRows.clear();
}

std::size_t QtFrontEnd::PendingRowCount() const {
    std::lock_guard lock(m_pendingLock);
    return m_pendingRows.size();
}

void QtFrontEnd::StartDrainTimer() {
    if (!m_drainTimer.isActive()) {
        m_drainTimer.start();
    }
}

void QtFrontEnd::SoundTone() {
    QApplication::beep();
    emit toneSounded();
}

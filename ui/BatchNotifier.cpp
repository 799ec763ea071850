/*
 * Builds the end-of-batch notification text and decides when to send it. The notifier follows the
 * front end's progress texts to note when a batch starts or is stopped, and takes the Temp row
 * count at the start. When the front end asks for a flush, it compares that count with the current
 * one. It sends through the DesktopNotifier only when the window exists, is not active and a
 * database is open.
 */
#include "ui/BatchNotifier.h"

#include <QWidget>

#include "app/CVexmoorDoc.h"
#include "ui/QtFrontEnd.h"

namespace {

// The progress texts of an idle and of a stopped batch.
const QString kIdleProgress = QStringLiteral(" Progress: 0 %");
const QString kStoppedProgress = QStringLiteral(" Progress: stoped ");

// Used for the Temp counts only: 1 gives "1 domain", 3 gives "3 domains".
QString Domains(int n) {
    return n == 1 ? QStringLiteral("1 domain") : QStringLiteral("%1 domains").arg(n);
}

}  // namespace

QString BatchNoticeSummary(bool stopped) {
    return stopped ? QStringLiteral("Kestrova: batch stopped")
                   : QStringLiteral("Kestrova: batch finished");
}

// Example: before 3, after 5, monitored 7 gives "Found 2 new domains: 5 domains in Domain
// Evaluation, 7 under monitoring."; before 5, after 3 gives "Removed 2 domains: ..." instead.
QString BatchNoticeBody(int before, int after, int monitored) {
    const QString tables = QStringLiteral("%1 in Domain Evaluation, %2 under monitoring.")
                               .arg(Domains(after), QString::number(monitored));
    // An unknown start count (-1) leaves only the two table counts, with no comparison.
    if (before < 0) {
        return tables;
    }
    if (after > before) {
        const int found = after - before;
        // For more than one row, the first arg fills %1 with the count and the second fills the %2
        // that is left with the table text.
        return (found == 1 ? QStringLiteral("Found 1 new domain: %1")
                           : QStringLiteral("Found %1 new domains: %2").arg(found))
            .arg(tables);
    }
    if (after < before) {
        return QStringLiteral("Removed %1: %2").arg(Domains(before - after), tables);
    }
    return QStringLiteral("No new domains: %1").arg(tables);
}

BatchNotifier::BatchNotifier(CVexmoorDoc& doc, QtFrontEnd& frontEnd, QWidget* window,
                             DesktopNotifier notifier)
    : QObject(window), m_doc(doc), m_window(window), m_notifier(std::move(notifier)) {
    // Qt calls the slots of one signal in the order they were connected, so this object must be
    // connected after the window's own flush handler if it is to count rows that are already
    // written.
    connect(&frontEnd, &QtFrontEnd::progressTextChanged, this, &BatchNotifier::OnProgressText);
    connect(&frontEnd, &QtFrontEnd::flushRequested, this, &BatchNotifier::OnBatchEnded);
}

void BatchNotifier::OnProgressText(const QString& text) {
    if (text == kStoppedProgress) {
        m_bStopped = true;
        return;
    }
    // The idle text comes outside batches, and later texts of a running batch would move the start
    // count, so both are ignored.
    if (text == kIdleProgress || m_bRunning) {
        return;
    }
    // The first progress of a batch: its rows are queued until the batch ends, so the table
    // still holds what it held when the batch began.
    m_bRunning = true;
    m_nRowsBefore = m_doc.CountRows("Temp");
}

void BatchNotifier::OnBatchEnded() {
    // A batch whose progress was never seen (-1) still gets a notice, with only its table counts.
    const int before = m_bRunning ? m_nRowsBefore : -1;
    const bool stopped = m_bStopped;
    // The state is reset before the early return, so the next batch starts fresh even when no
    // notice is sent for this one.
    m_bRunning = false;
    m_bStopped = false;
    m_nRowsBefore = -1;
    // m_window is a QPointer, so a closed window reads as null here and not as a dangling pointer.
    if (m_window == nullptr || m_window->isActiveWindow() || !m_doc.HasDatabase()) {
        return;
    }
    m_notifier.Notify(BatchNoticeSummary(stopped),
                      BatchNoticeBody(before, m_doc.CountRows("Temp"), m_doc.CountRows("Main")));
}

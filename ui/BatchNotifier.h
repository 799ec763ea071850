#pragma once
// Tells the desktop what a batch found when it ends while the window is not the active one:
// the Domain Evaluation rows it added or removed, and the domains under monitoring. The
// window's two-tone signal sounds as before; this only adds the notification.

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/DesktopNotifier.h"

class CVexmoorDoc;
class QtFrontEnd;
class QWidget;

// The notification's summary and body. `before` is the number of Domain Evaluation rows when
// the batch began (-1 when not known), `after` when it ended.
QString BatchNoticeSummary(bool stopped);
QString BatchNoticeBody(int before, int after, int monitored);

class BatchNotifier : public QObject {
    Q_OBJECT

  public:
    // Follows the front end's messages; connect it after the window's own flush handler, so
    // that it counts the rows the flush wrote.
    BatchNotifier(CVexmoorDoc& doc, QtFrontEnd& frontEnd, QWidget* window,
                  DesktopNotifier notifier = DesktopNotifier());

  private:
    void OnProgressText(const QString& text);
    void OnBatchEnded();

    CVexmoorDoc& m_doc;
    QPointer<QWidget> m_window;
    DesktopNotifier m_notifier;
    bool m_bRunning = false;
    bool m_bStopped = false;
    int m_nRowsBefore = -1;
};

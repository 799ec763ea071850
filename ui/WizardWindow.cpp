#include "ui/WizardWindow.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/CVexmoorDoc.h"
#include "ui/MainWindow.h"
#include "ui/PageFilter.h"
#include "ui/PageManage.h"
#include "ui/PagePopular.h"
#include "ui/PageSearch.h"

WizardWindow::WizardWindow(CVexmoorDoc& doc, MainWindow& frame)
    : QWidget(&frame,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_pTabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("wizard"));
    setWindowTitle(tr("Control"));

    auto* search = new PageSearch(doc, this);
    m_pTabs->addTab(search, tr("1. Find Domains"));
    // A search is refused while any task runs: its button says so by being disabled.
    search->SetBatchRunning(doc.IsBusy());
    connect(&frame, &MainWindow::busyChanged, search, &PageSearch::SetBatchRunning);
    m_pTabs->addTab(new PageFilter(doc, frame, this), tr("2. Filter Domain List"));
    m_pTabs->addTab(new PagePopular(doc, frame, this), tr("3. Link Popularity"));
    m_pTabs->addTab(new PageManage(doc, frame, this), tr("4. Managing Domains"));
    m_pTabs->setCurrentIndex(0);

    // The window takes exactly the size the tabs need, and keeps it. On a screen smaller than
    // that (a large scale factor on a small screen) the frame cuts it to the screen with
    // setFixedSize(), and the tabs scroll inside it.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("wizardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_pTabs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setFixedSize(m_pTabs->sizeHint());
    setFocusProxy(m_pTabs);
}

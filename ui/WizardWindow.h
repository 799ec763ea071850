#pragma once
// The wizard: a small floating tool window titled "Control" holding the four pages of the
// work, one tab per step, any of which the user may open at any time. It fits its tabs
// exactly and cannot be resized, unless the screen is smaller than the tabs: then it is the
// screen's size and the tabs scroll. Its close box only hides it (the window is not deleted
// on close; the main frame owns it), so the pages keep what the user typed until the frame
// goes. The close is always accepted: a window refusing it would also stop the application
// from quitting.

#include <QWidget>

class CVexmoorDoc;
class MainWindow;
class QTabWidget;

class WizardWindow : public QWidget {
    Q_OBJECT

  public:
    WizardWindow(CVexmoorDoc& doc, MainWindow& frame);

    QTabWidget* Tabs() const { return m_pTabs; }

  private:
    QTabWidget* m_pTabs;
};

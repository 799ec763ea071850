#pragma once
// A main window over a document whose install folder, default database and user settings
// (the recent-database list) live in a temporary directory. The window's wizard is a plain
// tool window, so that the commands that hide and show it have one to work on.

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/CVexmoorDoc.h"
#include "ui/MainWindow.h"
#include "ui/QtFrontEnd.h"

class WizardMainWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    int WizardsCreated() const { return m_nCreated; }

  protected:
    QWidget* CreateWizard() override;

  private:
    int m_nCreated = 0;
};

class WindowFixture {
  public:
    // Lays out the install folder with Temp holding plain.com and second.net and Main holding
    // kept.org (monitored, nothing measured yet), and builds the window. Check Ok() after.
    WindowFixture();
    ~WindowFixture();

    bool Ok() const { return m_bOk; }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // A copy of the template database at `name` with one row "<prefix>.com" in Temp.
    QString MakeDatabase(const QString& name, const QString& prefix) const;
    // Opens the default database and waits until both grids show it.
    bool OpenDefault();

    QtFrontEnd& FrontEnd() { return *m_frontEnd; }
    CVexmoorDoc& Doc() { return *m_doc; }
    WizardMainWindow& Window() { return *m_window; }
    // Builds the window again over the same document, as a new run would.
    void RebuildWindow();

  private:
    QTemporaryDir m_dir;
    bool m_bOk = false;
    std::unique_ptr<QtFrontEnd> m_frontEnd;
    std::unique_ptr<CVexmoorDoc> m_doc;
    std::unique_ptr<WizardMainWindow> m_window;
};

#pragma once
// The fourth wizard page, "4. Managing Domains": the registration check of Domain Evaluation
// and the commands that move and delete rows between the two grids. Every button hands its
// request to the document; with no database open the document does nothing.

#include <QWidget>
#include <string>

#include "app/CVexmoorDoc.h"

class CVexmoorDoc;
class MainWindow;

class PageManage : public QWidget {
    Q_OBJECT

  public:
    PageManage(CVexmoorDoc& doc, MainWindow& frame, QWidget* parent = nullptr);

    // Looks every domain of Domain Evaluation up at the registrar.
    void OnRegistrationCheck();
    // Asks the registries (DNS screen and RDAP) about the rows selected in Domain Evaluation,
    // or about all of them when none is selected.
    void OnCheckRegistry();
    // Asks the web archive about the rows of `table` (Temp or Main) in `scope`; Selected takes
    // the rows selected in that table's grid. Progress and Stop are the window's.
    void OnCheckArchive(const std::string& table, ArchiveScope scope);
    // Looks every domain of Domain Evaluation up at the backorder service. Its button is
    // kept hidden.
    void OnBackorderCheck();
    // Empties Domain Evaluation, without asking.
    void OnDeleteAll();
    // Deletes the rows selected in either grid from its own table.
    void OnDeleteSelected();
    void OnAddSelected();
    void OnAddAll();

  private:
    CVexmoorDoc& m_doc;
    MainWindow& m_frame;
};

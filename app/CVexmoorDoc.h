#pragma once
// The document: owns the database manager and switches database files.

#include <memory>
#include <string>

#include "db/CDomainDatabase.h"

class FrontEnd;

class CVexmoorDoc {
  public:
    explicit CVexmoorDoc(FrontEnd* frontEnd);
    ~CVexmoorDoc();
    CVexmoorDoc(const CVexmoorDoc&) = delete;
    CVexmoorDoc& operator=(const CVexmoorDoc&) = delete;

    // First call: creates the database manager and opens DB/<m_strDBName> of the install
    // folder. Later calls (File > New Database): a fresh copy of the template as
    // DB/Untitled.mdb. True in every case, as a document's new step is.
    bool OnNewDocument();
    // Opens a database file (creating the manager on the first open). False when the file
    // could not be opened as a database.
    bool OnOpenDocument(const std::string& path);
    // Save as: copies the open database to `path` and works on the copy from then on.
    bool OnSaveDocument(const std::string& path);

    CDomainDatabase* DomainDB() const { return m_pDomainDB.get(); }
    const std::string& Title() const { return m_strTitle; }
    const std::string& DBName() const { return m_strDBName; }
    FrontEnd* GetFrontEnd() const { return m_pFrontEnd; }

    // Reloads both grids (nothing while no manager exists).
    void RefreshViews();

  private:
    void EnsureManager();

    FrontEnd* m_pFrontEnd;
    std::unique_ptr<CDomainDatabase> m_pDomainDB;
    std::string m_strDBName = "Vexmoor.mdb";
    std::string m_strTitle;
};

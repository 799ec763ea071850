#include "app/CVexmoorDoc.h"

#include "app/FrontEnd.h"
#include "app/InstallFolder.h"

namespace {

std::string LastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CVexmoorDoc::CVexmoorDoc(FrontEnd* frontEnd) : m_pFrontEnd(frontEnd) {}

CVexmoorDoc::~CVexmoorDoc() {
    if (m_pDomainDB) {
        m_pDomainDB->CloseDocument();
    }
}

void CVexmoorDoc::EnsureManager() {
    if (!m_pDomainDB) {
        m_pDomainDB = std::make_unique<CDomainDatabase>(m_pFrontEnd, 100000);
    }
}

bool CVexmoorDoc::OnNewDocument() {
    if (!m_pDomainDB) {
        EnsureManager();
        m_pDomainDB->OpenDatabase(g_strInstallPath + "/DB/" + m_strDBName);
        m_strTitle = "Default";
        RefreshViews();
        return true;
    }
    const int rc = m_pDomainDB->NewFromTemplate(g_strInstallPath + "/Vexmoor.md",
                                                g_strInstallPath + "/DB/Untitled.mdb");
    if (rc == DBR_OK || rc == DBR_NOT_FOUND) {
        m_strDBName = "Untitled.mdb";
        m_strTitle = "Untitled";
        RefreshViews();
    }
    return true;
}

bool CVexmoorDoc::OnOpenDocument(const std::string& path) {
    EnsureManager();
    const int rc = m_pDomainDB->OpenDocumentFile(path);
    m_strTitle = LastComponent(path);
    RefreshViews();
    return rc != DBR_OPEN_FAILED;
}

bool CVexmoorDoc::OnSaveDocument(const std::string& path) {
    if (!m_pDomainDB) {
        return false;
    }
    const int rc = m_pDomainDB->SaveDatabaseAs(path);
    if (rc == DBR_OK || rc == DBR_NOT_FOUND) {
        m_strDBName = LastComponent(path);
        m_strTitle = m_strDBName;
    }
    RefreshViews();
    return rc == DBR_OK || rc == DBR_NOT_FOUND;
}

void CVexmoorDoc::RefreshViews() {
    if (m_pDomainDB && m_pFrontEnd != nullptr) {
        m_pFrontEnd->ReloadGrids();
    }
}

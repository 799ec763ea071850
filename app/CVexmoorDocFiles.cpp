#include "app/CVexmoorDoc.h"

// The document's database files: the first open, New, Open, Save As and the flushes that
// write what the jobs queued, also before a database is left.

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/FrontEnd.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "base/Log.h"
#include "db/SignalsStore.h"
#include "jobs/BackorderClient.h"
#include "jobs/RateLimiter.h"

namespace {

std::string LastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string NewDatabaseName(const std::string& folder) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string name =
            n == 1 ? std::string("Untitled.mdb") : "Untitled " + std::to_string(n) + ".mdb";
        if (!std::filesystem::exists(folder + "/" + name, ec)) {
            return name;
        }
    }
}

void CVexmoorDoc::EnsureManager() {
    if (!m_pDomainDB) {
        m_pDomainDB = std::make_unique<CDomainDatabase>(&m_events, 100000);
        ReloadSignals();
    }
}

void CVexmoorDoc::ReloadSignals() {
    if (!m_pDomainDB) {
        return;
    }
    // The store of the install folder, shared by every database; a folder not made yet is an
    // empty store, and one that cannot be read leaves the signal columns empty.
    auto store = std::make_shared<SignalsStore>(SignalsStore::FolderIn(g_strInstallPath));
    std::string error;
    if (!store->Open(error)) {
        WriteLog("Signals store not read:", LOG_NO_VALUE, error);
        store.reset();
    }
    m_pDomainDB->SetSignalsStore(std::move(store));
}

void CVexmoorDoc::PrepareBackorder() {
    auto client = std::make_shared<BackorderClient>(m_services, SettingTimeout());
    std::lock_guard lock(m_csBackorder);
    m_pBackorder = std::move(client);
}

std::shared_ptr<BackorderClient> CVexmoorDoc::Backorder() const {
    std::lock_guard lock(m_csBackorder);
    return m_pBackorder;
}

void CVexmoorDoc::SetServices(const ServicesConfig& services) {
    m_services = services;
    RateLimiter::Shared().SetDefaultRate(services.DefaultPerMinute);
    if (Backorder()) {
        PrepareBackorder();
    }
}

void CVexmoorDoc::LeaveDatabase() {
    if (IsBusy() || LiveJobs() > 0) {
        StopAndWait(kLeaveWait);
    }
    // What the jobs found reaches the database they were started on.
    FlushBeforeLeaving();
    // Commands of jobs still running on the database being left are dropped with it.
    m_pContext->AdvanceEpoch();
}

void CVexmoorDoc::ReportTempNotEmptied() {
    const std::string reason = m_pDomainDB ? m_pDomainDB->TakeTempNotEmptied() : std::string();
    if (!reason.empty() && m_pFrontEnd != nullptr) {
        m_pFrontEnd->ReportError("Domain Evaluation could not be emptied, its rows stay in " +
                                 reason);
    }
}

bool CVexmoorDoc::OnNewDocument() {
    if (!m_pDomainDB) {
        EnsureManager();
        m_pDomainDB->OpenDatabase(g_strInstallPath + "/DB/" + m_strDBName);
        m_strTitle = "Default";
        RefreshViews();
        PrepareBackorder();
        return true;
    }
    LeaveDatabase();
    // Each New gets a file of its own ("Untitled.mdb", "Untitled 2.mdb", ...): an earlier
    // new database and what the user put in it are never replaced.
    const std::string name = NewDatabaseName(g_strInstallPath + "/DB");
    const int rc = m_pDomainDB->NewFromTemplate(g_strInstallPath + "/Vexmoor.md",
                                                g_strInstallPath + "/DB/" + name);
    ReportTempNotEmptied();
    if (rc == DBR_OK || rc == DBR_NOT_FOUND) {
        m_strDBName = name;
        m_strTitle = name.substr(0, name.size() - 4);
        RefreshViews();
    }
    PrepareBackorder();
    return true;
}

bool CVexmoorDoc::OnOpenDocument(const std::string& path) {
    EnsureManager();
    // A file that is not a database changes nothing: the open database, its batch and its
    // title stay.
    if (!CDomainDatabase::IsDatabaseFile(path)) {
        return false;
    }
    LeaveDatabase();
    const int rc = m_pDomainDB->OpenDocumentFile(path);
    ReportTempNotEmptied();
    if (rc != DBR_OPEN_FAILED) {
        m_strTitle = LastComponent(path);
    }
    RefreshViews();
    PrepareBackorder();
    return rc != DBR_OPEN_FAILED;
}

bool CVexmoorDoc::OpenKeepingTemp(const std::string& path) {
    EnsureManager();
    m_bKeepTemp = true;
    const int rc = m_pDomainDB->OpenDatabase(path);
    m_strTitle = LastComponent(path);
    PrepareBackorder();
    return rc != DBR_OPEN_FAILED;
}

bool CVexmoorDoc::OnSaveDocument(const std::string& path) {
    if (!m_pDomainDB) {
        return false;
    }
    LeaveDatabase();
    const int rc = m_pDomainDB->SaveDatabaseAs(path);
    ReportTempNotEmptied();
    const bool ok = rc == DBR_OK || rc == DBR_NOT_FOUND;
    if (ok) {
        m_strDBName = LastComponent(path);
        m_strTitle = m_strDBName;
    }
    RefreshViews();
    return ok;
}

void CVexmoorDoc::RefreshViews() {
    if (m_pDomainDB && m_pFrontEnd != nullptr) {
        m_pFrontEnd->ReloadGrids();
    }
}

int CVexmoorDoc::Handle1124() {
    if (!m_pDomainDB) {
        return DBR_NOT_OPEN;
    }
    const int rc = FlushQueued();
    RefreshViews();
    if (m_pFrontEnd != nullptr) {
        m_pFrontEnd->Beep();
    }
    return rc;
}

int CVexmoorDoc::FlushQueued(int busyWaitMs) {
    if (!m_pDomainDB || !m_pDomainDB->IsOpen()) {
        return DBR_NOT_OPEN;
    }
    m_pDomainDB->TakeFailure();
    const int rc = m_pDomainDB->FlushStrStack(busyWaitMs);
    const std::size_t waiting = m_pDomainDB->PendingCommands();
    if (rc == DBR_OK) {
        if (m_bFlushFailing) {
            WriteLog("The queued results are written now.", LOG_NO_VALUE, "");
        }
        m_bFlushFailing = false;
        return rc;
    }
    // A database another program holds was waited for (the connection's busy time-out);
    // what could not be written stays queued. A run of failures is reported once.
    const std::string what = waiting > 0
                                 ? "cannot write the results to the database (" +
                                       std::to_string(waiting) + " wait and are tried again)"
                                 : "some results could not be written to the database";
    if (waiting == 0) {
        Report(rc, what);
    } else if (!m_bFlushFailing) {
        Report(rc, what, true);
    }
    m_bFlushFailing = waiting > 0;
    return rc;
}

std::size_t CVexmoorDoc::QueuedResults() const {
    return m_pDomainDB ? m_pDomainDB->PendingCommands() : 0;
}

void CVexmoorDoc::FlushBeforeLeaving() {
    if (!m_pDomainDB || !m_pDomainDB->IsOpen() || m_pDomainDB->PendingCommands() == 0) {
        return;
    }
    m_pDomainDB->TakeFailure();
    const int rc = m_pDomainDB->FlushStrStack();
    const std::size_t waiting = m_pDomainDB->PendingCommands();
    if (waiting == 0 && rc == DBR_OK) {
        m_bFlushFailing = false;
        return;
    }
    m_bFlushFailing = false;
    if (waiting == 0) {
        Report(rc, "some results could not be written to the database");
        return;
    }
    // The database is left now: what is still queued cannot wait any longer.
    Report(rc, std::to_string(waiting) + " results could not be written to " +
                   LastComponent(m_pDomainDB->DatabasePath()) + " and are lost");
}

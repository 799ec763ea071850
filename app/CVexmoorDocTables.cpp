/*
 * Runs the document's table operations through RunReported. It refuses with DBR_NOT_OPEN when no
 * database is open; otherwise it clears the manager's failure text, runs the operation, reloads
 * the views unless told not to, and passes the code to Report. Report lets DBR_OK and
 * DBR_NOT_FOUND through silently. Any other code becomes one line built from the operation's
 * description and Reason, which is logged and handed to the front end as an error or a retry.
 * Every operation returns the manager's code, so callers can still branch on it.
 */
#include "app/CVexmoorDoc.h"

// The document's table operations: each returns the database manager's result and tells the
// front end and the log when it failed, so that no front end can take a failure for success.

#include "app/FrontEnd.h"
#include "base/Log.h"

namespace {

// Why an operation failed, in the user's words; `failure` is SQLite's text when it had one.
std::string Reason(int rc, const std::string& failure) {
    // Only DBR_NOT_OPEN and DBR_FILE_FAILED have fixed texts; every other code uses SQLite's text,
    // or "a database error" when that is empty.
    switch (rc) {
        case DBR_NOT_OPEN:
            return "no database is open";
        case DBR_FILE_FAILED:
            return "the file could not be read or written";
        default:
            return failure.empty() ? "a database error" : failure;
    }
}

}  // namespace

int CVexmoorDoc::Report(int rc, const std::string& what, bool retried) {
    // DBR_NOT_FOUND is no failure of a table operation: there was nothing to do.
    if (rc == DBR_OK || rc == DBR_NOT_FOUND) {
        return rc;
    }
    // With no manager there is no failure text, so Reason falls back to its fixed or generic text.
    const std::string failure = m_pDomainDB ? m_pDomainDB->TakeFailure() : std::string();
    const std::string text = what + ": " + Reason(rc, failure);
    WriteLog(text, LOG_NO_VALUE, "");
    // The log line is written even without a front end, and the code is returned either way.
    if (m_pFrontEnd == nullptr) {
        return rc;
    }
    if (retried) {
        m_pFrontEnd->ReportRetry(text);
    } else {
        m_pFrontEnd->ReportError(text);
    }
    return rc;
}

int CVexmoorDoc::RunReported(const std::string& what, const std::function<int()>& operation,
                             bool refresh) {
    // A closed or missing database is reported without running the operation, e.g. "cannot clear
    // Temp: no database is open".
    if (!m_pDomainDB || !m_pDomainDB->IsOpen()) {
        return Report(DBR_NOT_OPEN, what);
    }
    // The result is dropped: this only clears a text left by an earlier step, so Report sees only
    // this operation's text.
    m_pDomainDB->TakeFailure();
    const int rc = operation();
    // Views are reloaded even when the operation failed, before the failure is reported.
    if (refresh) {
        RefreshViews();
    }
    return Report(rc, what);
}

int CVexmoorDoc::ImportTextFile(const std::string& path, std::size_t* skipped) {
    return RunReported("the import of " + path + " failed",
                       [&] { return m_pDomainDB->ImportDomainsFromFile("Temp", path, skipped); });
}

int CVexmoorDoc::ClearEvaluation() {
    return RunReported("cannot clear Temp",
                       [&] { return m_pDomainDB->ExecuteSQL("DELETE FROM [Temp]"); });
}

int CVexmoorDoc::AddAllToMonitoring() {
    return RunReported("cannot move the domains to Main",
                       [&] { return m_pDomainDB->MoveAllToMain(); });
}

int CVexmoorDoc::AddSelectedToMonitoring(const std::vector<std::string>& selected) {
    return RunReported("cannot move the domains to Main",
                       [&] { return m_pDomainDB->MoveSelected("Temp", "Main", selected); });
}

int CVexmoorDoc::ReturnUp(const std::vector<std::string>& selected) {
    return RunReported("cannot move the domains to Temp",
                       [&] { return m_pDomainDB->MoveSelected("Main", "Temp", selected); });
}

int CVexmoorDoc::DeleteSelected(const std::string& table,
                                const std::vector<std::string>& selected) {
    return RunReported("cannot delete the domains from " + table,
                       [&] { return m_pDomainDB->DeleteSelected(table, selected); });
}

int CVexmoorDoc::UpdateRecord(const std::string& table, const std::string& oldUrl,
                              const StRecordEdit& record) {
    // Single-record edits pass false, so the grids are not reloaded after a save or an insert.
    return RunReported(
        "cannot save the changes of " + oldUrl,
        [&] { return m_pDomainDB->UpdateRecord(table, oldUrl, record); }, false);
}

int CVexmoorDoc::InsertRecord(const std::string& table, const StRecordEdit& record) {
    return RunReported(
        "cannot add " + record.URL + " to " + table,
        [&] { return m_pDomainDB->InsertRecord(table, record); }, false);
}

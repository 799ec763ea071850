/*
 * Stands between job threads and the document. Every call takes m_csDoc shared; Detach nulls the
 * document pointer under the exclusive lock, so it waits for calls in progress, and every later
 * call does nothing or returns null, an empty config or DBR_NOT_OPEN. AdvanceEpoch also raises
 * m_nEpoch under the exclusive lock. String-stack pushes and sub-job launches go through only
 * while the batch's epoch still equals the current one, so a batch begun earlier can no longer
 * write. Job counts and progress are forwarded with the batch whatever its epoch.
 */
#include "app/DocJobContext.h"

#include <mutex>

#include "app/CVexmoorDoc.h"
#include "app/Settings.h"

void DocJobContext::Detach() {
    std::unique_lock lock(m_csDoc);
    m_pDoc = nullptr;
}

void DocJobContext::AdvanceEpoch() {
    std::unique_lock lock(m_csDoc);
    ++m_nEpoch;
}

std::uint64_t DocJobContext::Epoch() const {
    std::shared_lock lock(m_csDoc);
    return m_nEpoch;
}

// Takes no lock of its own: every caller already holds m_csDoc shared. Writing needs all three:
// the document, a matching epoch and an open database manager.
bool DocJobContext::Writable(const BatchState& batch) const {
    return m_pDoc != nullptr && batch.epoch == m_nEpoch && m_pDoc->DomainDB() != nullptr;
}

void DocJobContext::AddJobs(const BatchState& batch, int n) {
    // Counts and progress go to the document even for a batch of an earlier epoch.
    std::shared_lock lock(m_csDoc);
    if (m_pDoc != nullptr) {
        m_pDoc->JobAddJobs(batch, n);
    }
}

void DocJobContext::JobFinished(const BatchState& batch, int n) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc != nullptr) {
        m_pDoc->JobFinished(batch, n);
    }
}

void DocJobContext::StepProgress(const BatchState& batch, int n) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc != nullptr) {
        m_pDoc->JobStepProgress(batch, n);
    }
}

bool DocJobContext::LaunchJob(const std::shared_ptr<BatchState>& batch, JobType type,
                              JobRecord record) {
    std::shared_lock lock(m_csDoc);
    // A sub-job is refused for a gone document or a stale epoch; the database is not checked here.
    if (m_pDoc == nullptr || batch->epoch != m_nEpoch) {
        return false;
    }
    return m_pDoc->JobLaunch(batch, type, std::move(record));
}

void DocJobContext::PushStrStack(const BatchState& batch, std::string_view command) {
    std::shared_lock lock(m_csDoc);
    if (Writable(batch)) {
        m_pDoc->DomainDB()->PushStrStack(command);
    }
}

void DocJobContext::PushStrStackAll(const BatchState& batch, std::vector<std::string> commands) {
    std::shared_lock lock(m_csDoc);
    if (Writable(batch)) {
        m_pDoc->DomainDB()->PushStrStackAll(std::move(commands));
    }
}

// Has no batch, so it answers for the current database whatever epoch the asking job belongs to.
bool DocJobContext::IsQueued(std::string_view command) {
    std::shared_lock lock(m_csDoc);
    return m_pDoc != nullptr && m_pDoc->DomainDB() != nullptr &&
           m_pDoc->DomainDB()->IsQueued(command);
}

EngineTable DocJobContext::GetEngineTable() {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        return nullptr;
    }
    return m_pDoc->DomainDB()->GetEngineTable();
}

int DocJobContext::GetEngineQuery(std::string_view name, int& directory, std::string& site,
                                  std::string& query, std::string& queryNext, int& xstart,
                                  int& xstep) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        // Only `query` is cleared when the document is gone; the other outputs keep what the
        // caller passed in.
        query.clear();
        return DBR_NOT_OPEN;
    }
    return m_pDoc->DomainDB()->GetEngineQuery(name, directory, site, query, queryNext, xstart,
                                              xstep);
}

int DocJobContext::GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                                  std::string& listedSearchFor) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        queryListed.clear();
        return DBR_NOT_OPEN;
    }
    return m_pDoc->DomainDB()->GetListedQuery(name, directory, queryListed, listedSearchFor);
}

int DocJobContext::GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                                  std::string& searchFor, int& searchForNum, int& linkToResPos) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        query.clear();
        return DBR_NOT_OPEN;
    }
    return m_pDoc->DomainDB()->GetLinkToQuery(name, directory, query, searchFor, searchForNum,
                                              linkToResPos);
}

ServicesConfig DocJobContext::Services() {
    std::shared_lock lock(m_csDoc);
    // A gone document yields a default-constructed ServicesConfig rather than an error.
    return m_pDoc != nullptr ? m_pDoc->Services() : ServicesConfig();
}

std::shared_ptr<BackorderClient> DocJobContext::Backorder() {
    std::shared_lock lock(m_csDoc);
    return m_pDoc != nullptr ? m_pDoc->Backorder() : nullptr;
}

// Reads the setting without the lock, so it still answers after Detach.
int DocJobContext::Threads() {
    return SettingThreads();
}

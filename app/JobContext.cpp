/*
 * Stands between job threads and the document. Every call takes m_csDoc shared; Detach clears the
 * document pointer under the exclusive lock, so it waits for calls in progress, and every later
 * call does nothing or returns null, an empty config or DBR_NOT_OPEN. AdvanceEpoch raises m_nEpoch
 * under the same exclusive lock. A string-stack push or a sub-job launch goes through only while
 * the batch's epoch equals the current one. Counts, progress and thread ends are forwarded
 * whatever the epoch.
 */
#include "app/JobContext.h"

#include <mutex>

#include "app/CVexmoorDoc.h"

void JobContext::Detach() {
    std::unique_lock lock(m_csDoc);
    m_pDoc = nullptr;
}

void JobContext::AdvanceEpoch() {
    std::unique_lock lock(m_csDoc);
    ++m_nEpoch;
}

std::uint64_t JobContext::Epoch() const {
    std::shared_lock lock(m_csDoc);
    return m_nEpoch;
}

// Callers hold m_csDoc shared; this adds no lock. All three conditions must hold for a write.
bool JobContext::Writable(const BatchState& batch) const {
    return m_pDoc != nullptr && batch.epoch == m_nEpoch && m_pDoc->DomainDB() != nullptr;
}

void JobContext::AddJobs(const BatchState& batch, int n) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc != nullptr) {
        m_pDoc->JobAddJobs(batch, n);
    }
}

void JobContext::JobFinished(const BatchState& batch, int n) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc != nullptr) {
        m_pDoc->JobFinished(batch, n);
    }
}

void JobContext::StepProgress(const BatchState& batch, int n) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc != nullptr) {
        m_pDoc->JobStepProgress(batch, n);
    }
}

bool JobContext::LaunchJob(const std::shared_ptr<BatchState>& batch, int type, JobRecord record) {
    std::shared_lock lock(m_csDoc);
    // A stale epoch or a gone document refuses the sub-job, and the caller, which has already
    // raised the job count, gets false.
    if (m_pDoc == nullptr || batch->epoch != m_nEpoch) {
        return false;
    }
    return m_pDoc->JobLaunch(batch, type, std::move(record));
}

void JobContext::PushStrStack(const BatchState& batch, std::string_view command) {
    std::shared_lock lock(m_csDoc);
    if (Writable(batch)) {
        m_pDoc->DomainDB()->PushStrStack(command);
    }
}

// Has no batch, so it answers for the current database whatever epoch the asking job belongs to.
bool JobContext::IsQueued(std::string_view command) {
    std::shared_lock lock(m_csDoc);
    return m_pDoc != nullptr && m_pDoc->DomainDB() != nullptr &&
           m_pDoc->DomainDB()->IsQueued(command);
}

// Forwarded whatever the epoch, so the document still learns that its last thread ended.
void JobContext::ThreadEnded(bool capped) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc != nullptr) {
        m_pDoc->ThreadEnded(capped);
    }
}

EngineTable JobContext::GetEngineTable() {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        return nullptr;
    }
    return m_pDoc->DomainDB()->GetEngineTable();
}

int JobContext::GetEngineQuery(std::string_view name, int& directory, std::string& site,
                               std::string& query, std::string& queryNext, int& xstart,
                               int& xstep) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        // Only `query` is cleared when the document is gone; the other outputs keep the caller's
        // values.
        query.clear();
        return DBR_NOT_OPEN;
    }
    return m_pDoc->DomainDB()->GetEngineQuery(name, directory, site, query, queryNext, xstart,
                                              xstep);
}

int JobContext::GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                               std::string& listedSearchFor) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        queryListed.clear();
        return DBR_NOT_OPEN;
    }
    return m_pDoc->DomainDB()->GetListedQuery(name, directory, queryListed, listedSearchFor);
}

int JobContext::GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                               std::string& searchFor, int& searchForNum, int& linkToResPos) {
    std::shared_lock lock(m_csDoc);
    if (m_pDoc == nullptr || m_pDoc->DomainDB() == nullptr) {
        query.clear();
        return DBR_NOT_OPEN;
    }
    return m_pDoc->DomainDB()->GetLinkToQuery(name, directory, query, searchFor, searchForNum,
                                              linkToResPos);
}

ServicesConfig JobContext::Services() {
    std::shared_lock lock(m_csDoc);
    // A gone document gives a default-constructed ServicesConfig.
    return m_pDoc != nullptr ? m_pDoc->Services() : ServicesConfig();
}

std::shared_ptr<BackorderClient> JobContext::Backorder() {
    std::shared_lock lock(m_csDoc);
    // Returns a shared_ptr, so a client obtained here stays alive even if the document later drops
    // its own copy.
    return m_pDoc != nullptr ? m_pDoc->Backorder() : nullptr;
}

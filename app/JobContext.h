#pragma once
// The document as its job threads see it. Each job holds it shared, so that a job that outlives
// its document (closed while the job was still ending) finds every call a no-op instead of a
// destroyed object.

#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "app/JobRecord.h"
#include "app/ServicesConfig.h"
#include "db/CDomainDatabase.h"

class CVexmoorDoc;
class BackorderClient;

class JobContext {
  public:
    explicit JobContext(CVexmoorDoc* doc) : m_pDoc(doc) {}

    // The document is going away: waits for calls in progress, then cuts every job off.
    void Detach();
    // The document leaves its database: jobs of earlier epochs may no longer write.
    void AdvanceEpoch();
    std::uint64_t Epoch() const;

    // ---- calls of the jobs, tagged with their batch
    void AddJobs(const BatchState& batch, int n);
    void JobFinished(const BatchState& batch, int n);
    void StepProgress(const BatchState& batch, int n);
    // Starts a sub-job in the same batch; false when it could not be started (the batch is
    // over, or the document is gone). The caller has raised the job count first.
    bool LaunchJob(const std::shared_ptr<BatchState>& batch, int type, JobRecord record);
    void PushStrStack(const BatchState& batch, std::string_view command);
    // True when "A" + host is queued on the string stack.
    bool IsQueued(std::string_view command);
    // The last job thread has ended (capped: it counted against the harvesting cap).
    void ThreadEnded(bool capped);

    // Database manager look-ups; null/empty when the document is gone.
    EngineTable GetEngineTable();
    int GetEngineQuery(std::string_view name, int& directory, std::string& site, std::string& query,
                       std::string& queryNext, int& xstart, int& xstep);
    int GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                       std::string& listedSearchFor);
    int GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                       std::string& searchFor, int& searchForNum, int& linkToResPos);
    // The outside services' addresses (a copy).
    ServicesConfig Services();
    // The document's backorder-service client; null when none is prepared or the document is
    // gone. The job keeps it alive while it calls it.
    std::shared_ptr<BackorderClient> Backorder();

  private:
    bool Writable(const BatchState& batch) const;

    mutable std::shared_mutex m_csDoc;
    CVexmoorDoc* m_pDoc;
    std::uint64_t m_nEpoch = 0;
};

#pragma once
// The document as its job threads see it. Each job holds it shared, so that a job that outlives
// its document (closed while the job was still ending) finds every call a no-op instead of a
// destroyed object.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "jobs/JobContext.h"

class CVexmoorDoc;

class DocJobContext : public JobContext {
  public:
    explicit DocJobContext(CVexmoorDoc* doc) : m_pDoc(doc) {}

    // The document is going away: waits for calls in progress, then cuts every job off.
    void Detach();
    // The document leaves its database: jobs of earlier epochs may no longer write.
    void AdvanceEpoch();
    std::uint64_t Epoch() const;

    void AddJobs(const BatchState& batch, int n) override;
    void JobFinished(const BatchState& batch, int n) override;
    void StepProgress(const BatchState& batch, int n) override;
    bool LaunchJob(const std::shared_ptr<BatchState>& batch, JobType type,
                   JobRecord record) override;
    void PushStrStack(const BatchState& batch, std::string_view command) override;
    void PushStrStackAll(const BatchState& batch, std::vector<std::string> commands) override;
    bool IsQueued(std::string_view command) override;

    EngineTable GetEngineTable() override;
    int GetEngineQuery(std::string_view name, int& directory, std::string& site, std::string& query,
                       std::string& queryNext, int& xstart, int& xstep) override;
    int GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                       std::string& listedSearchFor) override;
    int GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                       std::string& searchFor, int& searchForNum, int& linkToResPos) override;
    ServicesConfig Services() override;
    std::shared_ptr<BackorderClient> Backorder() override;
    int Threads() override;

  private:
    bool Writable(const BatchState& batch) const;

    mutable std::shared_mutex m_csDoc;
    CVexmoorDoc* m_pDoc;
    std::uint64_t m_nEpoch = 0;
};

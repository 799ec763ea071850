#pragma once
// What a job sees of the program that runs it: the batch counters, sub-job launches, the
// string stack (the queue of database commands) and the engine look-ups. The document
// implements it; a job never sees the document, the database manager or SQLite.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/DbResult.h"
#include "db/StEngine.h"
#include "jobs/JobRecord.h"
#include "jobs/JobType.h"
#include "jobs/ServicesConfig.h"

class BackorderClient;

// Stop pressed: every running job ends at its next check. Set by the document.
extern std::atomic<int> g_bStop;

class JobContext {
  public:
    virtual ~JobContext() = default;

    // ---- calls of the jobs, tagged with their batch
    virtual void AddJobs(const BatchState& batch, int n) = 0;
    virtual void JobFinished(const BatchState& batch, int n) = 0;
    virtual void StepProgress(const BatchState& batch, int n) = 0;
    // Starts a sub-job in the same batch; false when it could not be started (the batch is
    // over, or the document is gone). The caller has raised the job count first.
    virtual bool LaunchJob(const std::shared_ptr<BatchState>& batch, JobType type,
                           JobRecord record) = 0;
    // Queues one database command (written by the next flush).
    virtual void PushStrStack(const BatchState& batch, std::string_view command) = 0;
    // Queues commands that must reach the database together (one flush, one transaction).
    virtual void PushStrStackAll(const BatchState& batch, std::vector<std::string> commands) = 0;
    // True when "A" + host is queued on the string stack.
    virtual bool IsQueued(std::string_view command) = 0;

    // Engine look-ups; null/empty (DBR_NOT_OPEN) when there is no database.
    virtual EngineTable GetEngineTable() = 0;
    virtual int GetEngineQuery(std::string_view name, int& directory, std::string& site,
                               std::string& query, std::string& queryNext, int& xstart,
                               int& xstep) = 0;
    virtual int GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                               std::string& listedSearchFor) = 0;
    virtual int GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                               std::string& searchFor, int& searchForNum, int& linkToResPos) = 0;
    // The outside services' addresses (a copy).
    virtual ServicesConfig Services() = 0;
    // The backorder-service client; null when none is prepared or the document is gone. The
    // job keeps it alive while it calls it.
    virtual std::shared_ptr<BackorderClient> Backorder() = 0;
    // The number of parallel worker threads of one kind the user set.
    virtual int Threads() = 0;
};

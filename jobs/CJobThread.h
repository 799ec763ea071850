#pragma once
// What every job shares: the hand-over of document and record, the body that runs once, the
// end sequence, progress, sub-jobs, and the page fetch with its log lines. The launcher owns
// the job and the thread it runs on.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "jobs/CInternetSession.h"
#include "jobs/JobContext.h"
#include "jobs/JobRecord.h"

class CJobThread {
  public:
    virtual ~CJobThread() = default;
    CJobThread(const CJobThread&) = delete;
    CJobThread& operator=(const CJobThread&) = delete;

    // The hand-over, before the job's thread starts: the document, the batch, the record and
    // the connection time-out in seconds.
    void SetJob(std::shared_ptr<JobContext> doc, std::shared_ptr<BatchState> batch,
                JobRecord record, int timeoutSeconds);
    // The job's thread: the body, then the end sequence (the document hears of the end).
    void Run();

    virtual const char* ClassName() const = 0;
    // Harvesting sub-jobs (page tests and crawls) run at most nThreads at a time.
    virtual bool IsCapped() const { return false; }

  protected:
    CJobThread() = default;

    // The job body; it returns to end the job (the frame runs the end sequence).
    virtual void DoJob() = 0;

    // The Stop flag as this job sees it: Stop pressed, or its batch over.
    bool Stopped() const;
    void StepProgress(int n);
    void AddJobs(int n);
    // Raises the job count and starts a sub-job of this job's batch; false when it could not
    // start (its count is taken back then).
    bool LaunchSubJob(JobType type, JobRecord record);
    void PushStrStack(std::string_view command);
    // Queues commands that reach the database together, unless the job has been stopped:
    // all of them or none. False when stopped.
    bool PushStrStackAll(std::vector<std::string> commands);
    // What the job did, for the batch's end report (one line each), and why it did nothing.
    void Report(std::string line);
    void ReportFailure(std::string message);

    // Session options for this job: the connect time-out and the send/receive stall limit as
    // nTimeout times the given factors (0: not set), the whole transfer as nTimeout times
    // kTotalTimeoutFactor, and whether private addresses may be reached (services.ini).
    SessionOptions MakeSessionOptions(int connectFactor, int sendReceiveFactor) const;
    static constexpr long kTotalTimeoutFactor = 10000;

    // Reads a page with `session`; a read that breaks off writes `logMessage` with the error
    // text as detail (the text read so far is kept). With `tally`, the outcome counts in the
    // batch's failures, and a host that could not be resolved earlier in the batch is not
    // asked again (the result says `skipped`); a job that reads the pages of the candidates
    // themselves, whose failures are findings, passes false.
    PageResult FetchPage(CInternetSession& session, const std::string& url,
                         std::string_view logMessage, bool tally = true) const;
    // Counts the outcome of a request made without FetchPage in the batch's failures.
    void NoteRequest(std::string_view url, const PageResult& page) const;

    StHarvestJob& Job() { return *std::get<std::unique_ptr<StHarvestJob>>(m_pJob.data); }
    // The record of kind `T`; null when the job was handed another.
    template <typename T>
    T* Record() {
        if constexpr (std::is_base_of_v<TableJobRequest, T>) {
            auto* held = std::get_if<std::unique_ptr<TableJobRequest>>(&m_pJob.data);
            return held != nullptr ? dynamic_cast<T*>(held->get()) : nullptr;
        } else {
            auto* held = std::get_if<std::unique_ptr<T>>(&m_pJob.data);
            return held != nullptr ? held->get() : nullptr;
        }
    }
    // The work list this job shares with the other threads of its start (never null: a job
    // started without one gets an empty list).
    WorkList& Work();

    std::shared_ptr<JobContext> m_pDoc;
    std::shared_ptr<BatchState> m_pBatch;
    JobRecord m_pJob;
    int m_nTimeout = 10;

  private:
    WorkList m_emptyList;
};

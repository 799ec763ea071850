/*
 * Implements the document's batch bookkeeping and job starts. A front-end start joins or begins a
 * BatchState through JoinOrBeginBatch, adds progress steps and job counts under m_csProgress, then
 * Launch builds the job from its catalogue kind and hands it to the JobLauncher; a job that cannot
 * start has its count taken back. Job threads report through the Job* methods, which act only
 * while their batch is still m_pBatch. Every BatchProgress change passes through ShowLocked, which
 * moves an ended batch to m_pLastBatch for TakeBatchOutcome and posts the notice to the front end.
 */
#include "app/CVexmoorDoc.h"

#include <utility>

#include "app/FrontEnd.h"
#include "app/Settings.h"
#include "base/Log.h"
#include "jobs/BackorderClient.h"
#include "jobs/CJobThread.h"
#include "jobs/JobCatalogue.h"

namespace {

// Repeated multiplication: Power(20, 2) is 1 * 20 * 20 = 400, and exponent 0 gives 1.
std::int64_t Power(std::int64_t base, int exponent) {
    std::int64_t result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= base;
    }
    return result;
}

}  // namespace

// The launcher gets SettingThreads as a callable and a lambda that forwards a BatchState to this
// document's TakeBackJob.
CVexmoorDoc::CVexmoorDoc(FrontEnd* frontEnd)
    : m_pFrontEnd(frontEnd),
      m_events(frontEnd),
      m_pContext(std::make_shared<DocJobContext>(this)),
      m_pLauncher(
          std::make_shared<JobLauncher>([] { return SettingThreads(); },
                                        [this](const BatchState& batch) { TakeBackJob(batch); })) {}

CVexmoorDoc::~CVexmoorDoc() {
    // Every job is stopped and joined before the database manager goes. The wait is bounded:
    // a job still running after it is cut off first (every call it makes is a no-op from
    // then on) and let go.
    if (IsBusy() || LiveJobs() > 0) {
        Stop();
        m_pLauncher->WaitIdle(kLeaveWait);
    }
    m_pContext->Detach();
    m_pLauncher->Close(std::chrono::milliseconds(0));
    // What the jobs found is written before the database closes.
    FlushBeforeLeaving();
    {
        // Released under m_csBackorder, the lock that guards the pointer while jobs may read it.
        std::lock_guard lock(m_csBackorder);
        m_pBackorder.reset();
    }
    if (m_pDomainDB) {
        // With m_bKeepTemp set, CloseDatabase is used instead of CloseDocument, so the rows of
        // Temp stay.
        if (m_bKeepTemp) {
            m_pDomainDB->CloseDatabase();
        } else {
            m_pDomainDB->CloseDocument();
        }
    }
}

// ---------------------------------------------------------------- batch and progress

BatchOutcome CVexmoorDoc::TakeBatchOutcome() {
    BatchOutcome outcome;
    std::shared_ptr<BatchState> batch;
    {
        std::lock_guard lock(m_csProgress);
        // std::exchange empties m_pLastBatch, so a second call has no failures or notes of that
        // batch left to report.
        batch = std::exchange(m_pLastBatch, nullptr);
        outcome.stopped = m_bLastStopped;
    }
    if (m_pDomainDB) {
        const CDomainDatabase::FlushCounts counts = m_pDomainDB->TakeFlushCounts();
        outcome.added = counts.added;
        outcome.changed = counts.changed;
        outcome.deleted = counts.deleted;
    }
    if (batch) {
        outcome.failures = batch->failures.Lines();
        outcome.allFailed = batch->failures.AllFailed();
        outcome.reports = batch->notes.Reports();
        outcome.jobFailures = batch->notes.Failures();
    }
    // Built only once every field is set, since BatchSummaryText reads them all.
    outcome.text = BatchSummaryText(outcome);
    WriteLog(outcome.text, LOG_NO_VALUE, "");
    for (const std::string& line : outcome.failures) {
        WriteLog("Failed host:", LOG_NO_VALUE, line);
    }
    return outcome;
}

void CVexmoorDoc::ShowLocked(const ProgressNotice& notice) {
    // Called with m_csProgress held, since it replaces m_pBatch; an end with no current batch
    // keeps the previous m_pLastBatch for TakeBatchOutcome.
    if (notice.ended) {
        // Kept until the front end takes its outcome.
        if (m_pBatch) {
            m_pLastBatch = m_pBatch;
        }
        m_pBatch.reset();
    }
    if (!notice.post || m_pFrontEnd == nullptr) {
        return;
    }
    // Stop's notice carries -1, which skips SetProgressBar but still posts the text.
    if (notice.percent >= 0) {
        m_pFrontEnd->SetProgressBar(notice.percent);
    }
    m_pFrontEnd->Post1125(notice.text);
    if (notice.ended) {
        m_pFrontEnd->Post1124();
    }
}

void CVexmoorDoc::AddJobs(int n) {
    std::lock_guard lock(m_csProgress);
    m_progress.AddJobs(n);
}

void CVexmoorDoc::JobFinished(int n) {
    std::lock_guard lock(m_csProgress);
    ShowLocked(m_progress.JobFinished(n));
}

void CVexmoorDoc::TakeBackJob(const BatchState& batch) {
    std::lock_guard lock(m_csProgress);
    // Only a count of the current batch is taken back; a job of a batch already replaced would
    // otherwise lower the new batch's total.
    if (m_pBatch.get() == &batch) {
        ShowLocked(m_progress.TakeBackJob());
    }
}

void CVexmoorDoc::StepProgress(int n) {
    std::lock_guard lock(m_csProgress);
    ShowLocked(m_progress.StepProgress(n));
}

void CVexmoorDoc::AddProgressTotal(std::int64_t n) {
    std::lock_guard lock(m_csProgress);
    ShowLocked(m_progress.AddProgressTotal(n));
}

void CVexmoorDoc::ResetProgress() {
    std::lock_guard lock(m_csProgress);
    ShowLocked(m_progress.Reset());
}

void CVexmoorDoc::Stop() {
    {
        std::lock_guard lock(m_csProgress);
        // The global flag and the batch's own flag are set under the same lock, so IsCurrentBatch
        // sees the batch as stopped and JobLaunch refuses its sub-jobs.
        g_bStop = 1;
        if (m_pBatch) {
            m_pBatch->stopped = 1;
        }
        // Set even when no batch is current; JoinOrBeginBatch clears it when a new batch begins.
        m_bLastStopped = true;
        // BatchProgress::Stop returns an ended notice, so ShowLocked also moves the batch to
        // m_pLastBatch.
        ShowLocked(m_progress.Stop());
    }
    // Sub-jobs still waiting for a place are dropped.
    m_pLauncher->DropPending();
}

bool CVexmoorDoc::IsBusy() const {
    std::lock_guard lock(m_csProgress);
    return m_progress.IsBusy();
}

std::string CVexmoorDoc::ProgressText() const {
    std::lock_guard lock(m_csProgress);
    return m_progress.Text();
}

int CVexmoorDoc::Percent() const {
    std::lock_guard lock(m_csProgress);
    return m_progress.Percent();
}

bool CVexmoorDoc::StopAndWait(std::chrono::milliseconds bound) {
    Stop();
    const bool idle = m_pLauncher->WaitIdle(bound);
    // JoinEnded runs whether or not WaitIdle returned in time; the result reports only the wait.
    m_pLauncher->JoinEnded();
    return idle;
}

int CVexmoorDoc::LiveJobs() const {
    return m_pLauncher->LiveJobs();
}

std::shared_ptr<BatchState> CVexmoorDoc::JoinOrBeginBatch() {
    // The epoch is read before the progress lock: jobs take the two locks the other way round.
    const std::uint64_t epoch = m_pContext->Epoch();
    std::lock_guard lock(m_csProgress);
    // A new batch begins when there is none or the accounting is idle, as after the previous
    // batch's last job ended; a busy batch is joined and keeps its epoch.
    if (!m_pBatch || !m_progress.IsBusy()) {
        m_pBatch = std::make_shared<BatchState>();
        m_bLastStopped = false;
        m_pBatch->epoch = epoch;
    }
    return m_pBatch;
}

// ---------------------------------------------------------------- launching jobs

int CVexmoorDoc::LaunchJob(JobType type, JobRecord record) {
    std::shared_ptr<BatchState> batch;
    {
        std::lock_guard lock(m_csProgress);
        batch = m_pBatch;
    }
    // With no current batch one is begun, so Launch always gets a batch.
    if (!batch) {
        batch = JoinOrBeginBatch();
    }
    Launch(batch, type, std::move(record));
    return 0;
}

bool CVexmoorDoc::Launch(const std::shared_ptr<BatchState>& batch, JobType type, JobRecord record) {
    const JobKind* kind = FindJobKind(type);
    // An unknown type is logged with its number, a record that does not fit with its kind's name,
    // and either way the count goes back so the batch can still end.
    if (kind == nullptr || !RecordFits(*kind, record)) {
        WriteLog(kind == nullptr ? "Unknown job type:" : "Job record does not fit:",
                 static_cast<int>(type), kind == nullptr ? "" : kind->name);
        TakeBackJob(*batch);
        return false;
    }
    std::unique_ptr<CJobThread> job = kind->create();
    job->SetJob(m_pContext, batch, std::move(record), SettingTimeout());
    // The job was already moved into the launcher; only the count is taken back here.
    if (m_pLauncher->Launch(std::move(job), batch) == JobLauncher::Result::Failed) {
        TakeBackJob(*batch);
        return false;
    }
    return true;
}

std::shared_ptr<WorkList> CVexmoorDoc::LoadTempList(std::string_view condition) {
    if (m_pDomainDB->LoadFilterLinks("Temp", condition) != DBR_OK) {
        return nullptr;
    }
    return m_pDomainDB->FilterLinks();
}

void CVexmoorDoc::LaunchOverList(JobType type, const std::shared_ptr<WorkList>& list,
                                 std::vector<JobRecord::Data> records) {
    // All jobs are counted before the first starts, so one that ends at once cannot reach the
    // total and end the batch early: three records add 3, then launch three.
    AddJobs(static_cast<int>(records.size()));
    for (JobRecord::Data& data : records) {
        JobRecord record;
        record.data = std::move(data);
        record.workList = list;
        LaunchJob(type, std::move(record));
    }
}

void CVexmoorDoc::StartOverList(JobType type, std::int64_t steps,
                                const std::shared_ptr<WorkList>& list,
                                std::vector<JobRecord::Data> records) {
    // JoinOrBeginBatch runs first so a BatchState exists before the progress total changes.
    JoinOrBeginBatch();
    AddProgressTotal(steps);
    LaunchOverList(type, list, std::move(records));
}

// ---------------------------------------------------------------- the job side

bool CVexmoorDoc::IsCurrentBatch(const BatchState& batch) const {
    std::lock_guard lock(m_csProgress);
    // Compared by address: a job holds its own BatchState, and one that was replaced or stopped is
    // not current.
    return m_pBatch.get() == &batch && !batch.stopped;
}

void CVexmoorDoc::JobAddJobs(const BatchState& batch, int n) {
    std::lock_guard lock(m_csProgress);
    if (m_pBatch.get() == &batch) {
        m_progress.AddJobs(n);
    }
}

void CVexmoorDoc::JobFinished(const BatchState& batch, int n) {
    std::lock_guard lock(m_csProgress);
    // A job of a stopped batch that ends late does not count against the next one.
    if (m_pBatch.get() == &batch) {
        ShowLocked(m_progress.JobFinished(n));
    }
}

void CVexmoorDoc::JobStepProgress(const BatchState& batch, int n) {
    std::lock_guard lock(m_csProgress);
    // Steps reported by a replaced batch's job are dropped for the same reason.
    if (m_pBatch.get() == &batch) {
        ShowLocked(m_progress.StepProgress(n));
    }
}

bool CVexmoorDoc::JobLaunch(const std::shared_ptr<BatchState>& batch, JobType type,
                            JobRecord record) {
    // A job of a stopped or replaced batch gets false and starts nothing.
    if (!IsCurrentBatch(*batch)) {
        return false;
    }
    return Launch(batch, type, std::move(record));
}

// ---------------------------------------------------------------- start operations

void CVexmoorDoc::StartFindDomains(std::unique_ptr<StHarvestJob> request) {
    if (!m_pDomainDB || !request || IsBusy()) {
        return;  // a search is refused while any batch runs
    }
    // Cleared before the batch begins, so an earlier Stop does not halt this search's jobs.
    g_bStop = 0;
    JoinOrBeginBatch();
    const StHarvestJob& r = *request;
    const bool pageFilter = !r.strPageIncluding.empty() || !r.strPageExcluding.empty();
    // nPages 2 gives a pageCount of 3.
    const int pageCount = r.nPages + 1;

    auto copyRequest = [&r] {
        auto job = std::make_unique<StHarvestJob>();
        job->nPages = r.nPages;
        job->strStartAddress = r.strStartAddress;
        job->strKeyword = r.strKeyword;
        job->strUrlIncluding = r.strUrlIncluding;
        job->strUrlExcluding = r.strUrlExcluding;
        job->strPageIncluding = r.strPageIncluding;
        job->strPageExcluding = r.strPageExcluding;
        return job;
    };

    // A start address of at most four characters means a search over the chosen engines; anything
    // longer is crawled.
    if (r.strStartAddress.size() <= 4) {
        const int engines = static_cast<int>(r.pStrEngines.size());
        if (engines == 0) {
            // Returns before any step or job is counted.
            return;
        }
        // With nPages 2 and 3 engines that is 3 * 3 = 9 steps, or 9 * 31 = 279 with a page filter.
        AddProgressTotal(static_cast<std::int64_t>(pageCount) * engines * (pageFilter ? 31 : 1));
        AddJobs(engines);
        for (const std::string& engine : r.pStrEngines) {
            auto job = copyRequest();
            job->strEngine = engine;
            LaunchJob(JobType::SearchEngine, std::move(job));
        }
        return;
    }
    // A crawl: 1 + 20 + ... + 20^depth pages, and with a page filter their page tests.
    std::int64_t total = 0;
    // nPages 1 gives 1 + 20 = 21 pages; a page filter adds 20 + 400, so 441 in all.
    for (int level = 0; level <= r.nPages; ++level) {
        total += Power(20, level);
    }
    if (pageFilter) {
        for (int level = 1; level <= r.nPages + 1; ++level) {
            total += Power(20, level);
        }
    }
    AddProgressTotal(total);
    AddJobs(1);
    auto job = copyRequest();
    std::string host = job->strStartAddress;
    {
        // The start address is claimed in the current batch under m_csProgress, the lock that
        // guards m_pBatch.
        std::lock_guard lock(m_csProgress);
        if (m_pBatch) {
            m_pBatch->ClaimHost(host);
        }
    }
    LaunchJob(JobType::Crawl, std::move(job));
}

void CVexmoorDoc::StartSiteImport(std::unique_ptr<StListingRequest> request) {
    if (!m_pDomainDB || !request) {
        return;
    }
    g_bStop = 0;
    JoinOrBeginBatch();
    // An import counts a fixed 20 progress steps and one job.
    AddProgressTotal(20);
    AddJobs(1);
    LaunchJob(JobType::ListingImport, std::move(request));
}

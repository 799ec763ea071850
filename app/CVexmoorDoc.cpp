#include "app/CVexmoorDoc.h"

#include "app/FrontEnd.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "base/Log.h"
#include "jobs/BackorderClient.h"
#include "jobs/CJobThread.h"
#include "jobs/JobFactory.h"
#include "jobs/RateLimiter.h"

namespace {

// How long leaving a database waits for the jobs of its batch before cutting them off.
constexpr std::chrono::milliseconds kLeaveWait{3000};

std::string LastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::int64_t Power(std::int64_t base, int exponent) {
    std::int64_t result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= base;
    }
    return result;
}

}  // namespace

CVexmoorDoc::CVexmoorDoc(FrontEnd* frontEnd)
    : m_pFrontEnd(frontEnd),
      m_events(frontEnd),
      m_pContext(std::make_shared<DocJobContext>(this)) {}

CVexmoorDoc::~CVexmoorDoc() {
    if (IsBusy() || LiveJobs() > 0) {
        StopAndWait(kLeaveWait);
    }
    // Jobs still ending after the wait find their document gone: every call they make is a
    // no-op from here on.
    m_pContext->Detach();
    {
        std::lock_guard lock(m_csLaunch);
        m_pending.clear();
    }
    {
        std::lock_guard lock(m_csBackorder);
        m_pBackorder.reset();
    }
    if (m_pDomainDB) {
        if (m_bKeepTemp) {
            m_pDomainDB->CloseDatabase();
        } else {
            m_pDomainDB->CloseDocument();
        }
    }
}

// ---------------------------------------------------------------- database files

void CVexmoorDoc::EnsureManager() {
    if (!m_pDomainDB) {
        m_pDomainDB = std::make_unique<CDomainDatabase>(&m_events, 100000);
    }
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
    // Commands of jobs started on the database being left are dropped with it.
    m_pContext->AdvanceEpoch();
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
    const int rc = m_pDomainDB->NewFromTemplate(g_strInstallPath + "/Vexmoor.md",
                                                g_strInstallPath + "/DB/Untitled.mdb");
    if (rc == DBR_OK || rc == DBR_NOT_FOUND) {
        m_strDBName = "Untitled.mdb";
        m_strTitle = "Untitled";
        RefreshViews();
    }
    PrepareBackorder();
    return true;
}

bool CVexmoorDoc::OnOpenDocument(const std::string& path) {
    EnsureManager();
    LeaveDatabase();
    const int rc = m_pDomainDB->OpenDocumentFile(path);
    m_strTitle = LastComponent(path);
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

void CVexmoorDoc::Handle1124() {
    if (!m_pDomainDB) {
        return;
    }
    m_pDomainDB->FlushStrStack();
    RefreshViews();
    if (m_pFrontEnd != nullptr) {
        m_pFrontEnd->Beep();
    }
}

// ---------------------------------------------------------------- batch and progress

void CVexmoorDoc::PostProgress(const std::string& text, int percent) {
    if (m_pFrontEnd != nullptr) {
        m_pFrontEnd->SetProgressBar(percent < 0 ? 0 : percent);
        m_pFrontEnd->Post1125(text);
    }
}

void CVexmoorDoc::AddJobs(int n) {
    std::lock_guard lock(m_csProgress);
    m_nJobs += n;
}

void CVexmoorDoc::EndBatchLocked() {
    m_nStepsDone = m_nSteps;
    m_strProgress = " Progress: 0 %";
    m_pBatch.reset();
    if (m_pFrontEnd != nullptr) {
        PostProgress(m_strProgress, 0);
        m_pFrontEnd->Post1124();
    }
}

void CVexmoorDoc::JobFinished(int n) {
    std::lock_guard lock(m_csProgress);
    if (m_nJobsDone < m_nJobs) {
        m_nJobsDone += n;
        if (m_nJobsDone >= m_nJobs && m_nJobs > 0) {
            m_nJobsDone = m_nJobs;
            EndBatchLocked();
        }
    }
}

void CVexmoorDoc::TakeBackJobLocked() {
    // A job that was counted but never ran: take it back so the batch can still end.
    if (m_nJobs > m_nJobsDone) {
        --m_nJobs;
        if (m_nJobs == m_nJobsDone && m_nJobs > 0) {
            EndBatchLocked();
        }
    }
}

void CVexmoorDoc::StepProgressLocked(std::int64_t n) {
    m_nStepsDone = std::min(m_nStepsDone + n, m_nSteps);
    if (m_nSteps != 0) {
        m_nPercent = static_cast<int>(m_nStepsDone * 100 / m_nSteps);
        m_strProgress = " Progress: " + std::to_string(m_nPercent) + " %";
    } else {
        m_nPercent = -1;
        m_strProgress = " Progress: ";
    }
    PostProgress(m_strProgress, m_nPercent);
}

void CVexmoorDoc::StepProgress(int n) {
    std::lock_guard lock(m_csProgress);
    StepProgressLocked(n);
}

void CVexmoorDoc::AddProgressTotal(std::int64_t n) {
    std::lock_guard lock(m_csProgress);
    if (m_nSteps == m_nStepsDone) {
        // The job counts start again only when no job runs: a batch whose steps are all done
        // may still have jobs at work (a step total is an estimate), and a start that joins
        // it must not let their ends count against its own jobs.
        if (m_nJobsDone == m_nJobs) {
            m_nJobs = m_nJobsDone = 0;
        }
        m_nSteps = m_nStepsDone = 0;
        m_nPercent = -1;
        m_strProgress = " Progress: 0 %";
        PostProgress(m_strProgress, 0);
        m_nSteps = n;
    } else {
        m_nSteps += n;
    }
}

void CVexmoorDoc::ResetProgress() {
    std::lock_guard lock(m_csProgress);
    m_nJobs = m_nJobsDone = 0;
    m_nSteps = m_nStepsDone = 0;
    m_nPercent = -1;
    m_strProgress = " Progress: 0 %";
    PostProgress(m_strProgress, 0);
}

void CVexmoorDoc::Stop() {
    {
        std::lock_guard lock(m_csProgress);
        g_bStop = 1;
        if (m_pBatch) {
            m_pBatch->stopped = 1;
            m_pBatch.reset();
        }
        m_nJobsDone = m_nJobs;
        m_nStepsDone = m_nSteps;
        m_strProgress = " Progress: stoped ";
        if (m_pFrontEnd != nullptr) {
            m_pFrontEnd->Post1125(m_strProgress);
            m_pFrontEnd->Post1124();
        }
    }
    // Sub-jobs still waiting for a place are dropped.
    std::deque<PendingJob> dropped;
    {
        std::lock_guard lock(m_csLaunch);
        dropped.swap(m_pending);
    }
}

bool CVexmoorDoc::IsBusy() const {
    std::lock_guard lock(m_csProgress);
    return m_nJobsDone != m_nJobs;
}

std::string CVexmoorDoc::ProgressText() const {
    std::lock_guard lock(m_csProgress);
    return m_strProgress;
}

int CVexmoorDoc::Percent() const {
    std::lock_guard lock(m_csProgress);
    return m_nPercent;
}

bool CVexmoorDoc::StopAndWait(std::chrono::milliseconds bound) {
    Stop();
    std::unique_lock lock(m_csLaunch);
    return m_cvLaunch.wait_for(lock, bound, [this] { return m_nLiveThreads == 0; });
}

int CVexmoorDoc::LiveJobs() const {
    std::lock_guard lock(m_csLaunch);
    return m_nLiveThreads;
}

std::shared_ptr<BatchState> CVexmoorDoc::JoinOrBeginBatch() {
    // The epoch is read before the progress lock: jobs take the two locks the other way round.
    const std::uint64_t epoch = m_pContext->Epoch();
    std::lock_guard lock(m_csProgress);
    if (!m_pBatch || m_nJobsDone == m_nJobs) {
        m_pBatch = std::make_shared<BatchState>();
        m_pBatch->epoch = epoch;
    }
    return m_pBatch;
}

// ---------------------------------------------------------------- launching jobs

int CVexmoorDoc::LaunchJob(int type, JobRecord record) {
    std::shared_ptr<BatchState> batch;
    {
        std::lock_guard lock(m_csProgress);
        batch = m_pBatch;
    }
    if (!batch) {
        batch = JoinOrBeginBatch();
    }
    Launch(batch, type, std::move(record));
    return 0;
}

bool CVexmoorDoc::Launch(const std::shared_ptr<BatchState>& batch, int type, JobRecord record) {
    if (type < 1 || type > 11) {
        return false;
    }
    std::unique_ptr<CJobThread> job = CreateJob(type);
    if (!job) {
        WriteLog("Caught unknown exception!", LOG_NO_VALUE, "");
        std::lock_guard lock(m_csProgress);
        if (batch == m_pBatch) {
            TakeBackJobLocked();
        }
        return false;
    }
    if (job->IsCapped()) {
        std::lock_guard lock(m_csLaunch);
        if (m_nCappedRunning >= std::max(1, SettingThreads())) {
            m_pending.push_back(PendingJob{std::move(job), batch, std::move(record)});
            return true;
        }
        ++m_nCappedRunning;
    }
    StartThread(std::move(job), batch, std::move(record));
    return true;
}

void CVexmoorDoc::StartThread(std::unique_ptr<CJobThread> job,
                              const std::shared_ptr<BatchState>& batch, JobRecord record) {
    const bool capped = job->IsCapped();
    {
        std::lock_guard lock(m_csLaunch);
        ++m_nLiveThreads;
    }
    try {
        job->Start();
    } catch (...) {
        WriteLog("Caught unknown exception!", LOG_NO_VALUE, "");
        {
            std::lock_guard lock(m_csProgress);
            if (batch == m_pBatch) {
                TakeBackJobLocked();
            }
        }
        ThreadEnded(capped);
        return;
    }
    // From here the thread owns the job object and deletes it at its end.
    job.release()->SetJob(m_pContext, batch, std::move(record), SettingTimeout());
}

void CVexmoorDoc::ThreadEnded(bool capped) {
    std::vector<PendingJob> toStart;
    {
        std::lock_guard lock(m_csLaunch);
        --m_nLiveThreads;
        if (capped) {
            --m_nCappedRunning;
        }
        const int cap = std::max(1, SettingThreads());
        while (!m_pending.empty() && m_nCappedRunning < cap) {
            PendingJob next = std::move(m_pending.front());
            m_pending.pop_front();
            if (next.batch->stopped) {
                continue;
            }
            ++m_nCappedRunning;
            toStart.push_back(std::move(next));
        }
        m_cvLaunch.notify_all();
    }
    for (PendingJob& next : toStart) {
        StartThread(std::move(next.job), next.batch, std::move(next.record));
    }
}

// ---------------------------------------------------------------- the job side

bool CVexmoorDoc::IsCurrentBatch(const BatchState& batch) const {
    std::lock_guard lock(m_csProgress);
    return m_pBatch.get() == &batch && !batch.stopped;
}

void CVexmoorDoc::JobAddJobs(const BatchState& batch, int n) {
    std::lock_guard lock(m_csProgress);
    if (m_pBatch.get() == &batch) {
        m_nJobs += n;
    }
}

void CVexmoorDoc::JobFinished(const BatchState& batch, int n) {
    std::lock_guard lock(m_csProgress);
    // A job of a stopped batch that ends late does not count against the next one.
    if (m_pBatch.get() != &batch || m_nJobsDone >= m_nJobs) {
        return;
    }
    m_nJobsDone += n;
    if (m_nJobsDone >= m_nJobs && m_nJobs > 0) {
        m_nJobsDone = m_nJobs;
        EndBatchLocked();
    }
}

void CVexmoorDoc::JobStepProgress(const BatchState& batch, int n) {
    std::lock_guard lock(m_csProgress);
    if (m_pBatch.get() == &batch) {
        StepProgressLocked(n);
    }
}

bool CVexmoorDoc::JobLaunch(const std::shared_ptr<BatchState>& batch, int type, JobRecord record) {
    if (!IsCurrentBatch(*batch)) {
        return false;
    }
    return Launch(batch, type, std::move(record));
}

// ---------------------------------------------------------------- start operations

void CVexmoorDoc::StartFindDomains(std::unique_ptr<StJob> request) {
    if (!m_pDomainDB || !request || IsBusy()) {
        return;  // a search is refused while any batch runs
    }
    g_bStop = 0;
    JoinOrBeginBatch();
    const StJob& r = *request;
    const bool pageFilter = !r.strPageIncluding.empty() || !r.strPageExcluding.empty();
    const int pageCount = r.nPages + 1;

    auto copyRequest = [&r] {
        auto job = std::make_unique<StJob>();
        job->nPages = r.nPages;
        job->strStartAddress = r.strStartAddress;
        job->strKeyword = r.strKeyword;
        job->strUrlIncluding = r.strUrlIncluding;
        job->strUrlExcluding = r.strUrlExcluding;
        job->strPageIncluding = r.strPageIncluding;
        job->strPageExcluding = r.strPageExcluding;
        return job;
    };

    if (r.strStartAddress.size() <= 4) {
        const int engines = static_cast<int>(r.pStrEngines.size());
        if (engines == 0) {
            return;
        }
        AddProgressTotal(static_cast<std::int64_t>(pageCount) * engines * (pageFilter ? 31 : 1));
        AddJobs(engines);
        for (const std::string& engine : r.pStrEngines) {
            auto job = copyRequest();
            job->strEngine = engine;
            LaunchJob(1, std::move(job));
        }
        return;
    }
    // A crawl: 1 + 20 + ... + 20^depth pages, and with a page filter their page tests.
    std::int64_t total = 0;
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
        std::lock_guard lock(m_csProgress);
        if (m_pBatch) {
            m_pBatch->ClaimHost(host);
        }
    }
    LaunchJob(2, std::move(job));
}

void CVexmoorDoc::StartSiteImport(std::unique_ptr<StListingRequest> request) {
    if (!m_pDomainDB || !request) {
        return;
    }
    g_bStop = 0;
    JoinOrBeginBatch();
    AddProgressTotal(20);
    AddJobs(1);
    LaunchJob(8, std::move(request));
}

int CVexmoorDoc::ImportTextFile(const std::string& path) {
    if (!m_pDomainDB) {
        return DBR_NOT_OPEN;
    }
    const int rc = m_pDomainDB->ImportDomainsFromFile("Temp", path);
    RefreshViews();
    return rc;
}

int CVexmoorDoc::ImportDropCommands(const std::vector<std::string>& commands) {
    if (!m_pDomainDB) {
        return DBR_NOT_OPEN;
    }
    for (const std::string& command : commands) {
        m_pDomainDB->PushStrStack(command);
    }
    const int rc = m_pDomainDB->FlushStrStack();
    RefreshViews();
    return rc;
}

void CVexmoorDoc::ClearEvaluation() {
    if (!m_pDomainDB) {
        return;
    }
    m_pDomainDB->ExecuteSQL("DELETE FROM [Temp]");
    RefreshViews();
}

void CVexmoorDoc::AddAllToMonitoring() {
    if (!m_pDomainDB) {
        return;
    }
    m_pDomainDB->MoveAllToMain();
    RefreshViews();
}

void CVexmoorDoc::AddSelectedToMonitoring(const std::vector<std::string>& selected) {
    if (!m_pDomainDB) {
        return;
    }
    m_pDomainDB->MoveSelected("Temp", "Main", selected);
    RefreshViews();
}

void CVexmoorDoc::DeleteSelected(const std::string& table,
                                 const std::vector<std::string>& selected) {
    if (!m_pDomainDB) {
        return;
    }
    m_pDomainDB->DeleteSelected(table, selected);
    RefreshViews();
}

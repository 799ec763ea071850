#pragma once
// The document: owns the database manager, starts every job and keeps the progress of a
// batch. Its start operations are called by the front ends on the thread that owns it; its
// job operations (through JobContext) from any job thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/BatchOutcome.h"
#include "app/BatchProgress.h"
#include "app/DocJobContext.h"
#include "app/FrontEndEvents.h"
#include "app/JobLauncher.h"
#include "db/CDomainDatabase.h"
#include "jobs/DropListFormat.h"
#include "jobs/JobRecord.h"
#include "jobs/JobType.h"
#include "jobs/ServicesConfig.h"

class FrontEnd;
class BackorderClient;

// Which rows of Temp a link-popularity run measures.
enum class PopularityScope { All = 0, Selected = 1, NotAnalyzed = 2 };

// The rows a check over a table goes over: every row of the table, the rows never checked, or
// the given domains (selected rows, or names from the command line).
enum class TableScope { All = 0, Unchecked = 1, Selected = 2 };
struct TableJobRows {
    std::string table = "Temp";
    TableScope scope = TableScope::All;
    std::vector<std::string> selected;
};

// What a registry check asks about: its rows, and how it asks.
using RegistryScope = TableScope;
struct RegistryCheckRequest : TableJobRows {
    bool dnsScreen = true;
    bool details = false;
};

// What is left of a link-popularity run once a run without engines has been dealt with.
enum class PopularityPlan {
    Start,        // start it (engines to measure, or a backorder check to run)
    DeletedOnly,  // no engine: the rows below the threshold were deleted, nothing else to do
    Nothing,      // no engine, no deletion, no backorder check
};

// The first of "Untitled.mdb", "Untitled 2.mdb", "Untitled 3.mdb"... that does not exist in
// `folder`.
std::string NewDatabaseName(const std::string& folder);

// What an archive check asks about: its rows.
using ArchiveScope = TableScope;
using ArchiveCheckRequest = TableJobRows;

class CVexmoorDoc {
  public:
    explicit CVexmoorDoc(FrontEnd* frontEnd);
    ~CVexmoorDoc();
    CVexmoorDoc(const CVexmoorDoc&) = delete;
    CVexmoorDoc& operator=(const CVexmoorDoc&) = delete;

    // ---- database files
    // First call: creates the database manager and opens DB/<m_strDBName> of the install
    // folder. Later calls (File > New Database): a fresh copy of the template under a name
    // not yet taken in DB/ (NewDatabaseName). True in every case, as a document's new step is.
    bool OnNewDocument();
    // Opens a database file (creating the manager on the first open). False when the file
    // could not be opened as a database.
    bool OnOpenDocument(const std::string& path);
    // Save as: copies the open database to `path` and works on the copy from then on.
    bool OnSaveDocument(const std::string& path);
    // Opens a database for a front end that must not leave it changed on exit (the command
    // line): no Temp is emptied at close. False when it could not be opened.
    bool OpenKeepingTemp(const std::string& path);

    CDomainDatabase* DomainDB() const { return m_pDomainDB.get(); }
    const std::string& Title() const { return m_strTitle; }
    const std::string& DBName() const { return m_strDBName; }
    FrontEnd* GetFrontEnd() const { return m_pFrontEnd; }
    const ServicesConfig& Services() const { return m_services; }
    // New service addresses; a backorder client already prepared is prepared again with them.
    void SetServices(const ServicesConfig& services);
    // The backorder-service client, prepared when a database is opened and released at close
    // (null before the first open). Shared by the jobs, which may call it from any thread.
    std::shared_ptr<BackorderClient> Backorder() const;

    // What the batch that ended or was stopped last did: the rows its flushes wrote, the
    // hosts that failed and why, and the line that says it all; also written to the log.
    // Taken once: a second call reports nothing more of that batch.
    BatchOutcome TakeBatchOutcome();

    // Reloads both grids (nothing while no manager exists).
    void RefreshViews();
    // What message 1124 does on the owning thread: write the string stack to the database,
    // reload both grids, beep. The flush's result, as FlushQueued.
    int Handle1124();
    // Writes the string stack to the database, on the owning thread: at the end of a batch,
    // every few seconds while one runs, and before a database is left. A flush that fails
    // (the database is busy past the connection's wait, or read-only) keeps its commands for
    // the next one and is reported to the front end (ReportRetry) and the log, once for a run
    // of failed flushes; commands dropped as unwritable are reported as errors. The manager's
    // result. `busyWaitMs`: how long a file another program is writing to is waited for (the
    // window's flushes during a batch wait little, so that a held file does not freeze it).
    int FlushQueued(int busyWaitMs = SqliteDb::kBusyWaitMs);
    // Results the jobs queued that are not written yet.
    std::size_t QueuedResults() const;
    // The rows of Temp stay in the database when it closes (the program ends without the
    // user's answer to whether to keep them).
    void KeepTempAtClose() { m_bKeepTemp = true; }

    // ---- batch and progress (the current batch)
    void AddJobs(int n);
    void JobFinished(int n);
    void StepProgress(int n);
    void AddProgressTotal(std::int64_t n);
    void ResetProgress();
    // Starts a job of the given type in the current batch. Always 0; a job that cannot be
    // started (a type the catalogue does not hold, a record that does not fit it, no thread)
    // is logged and its count taken back.
    int LaunchJob(JobType type, JobRecord record);
    // Stop (command 32786).
    void Stop();
    // True while a batch runs.
    bool IsBusy() const;
    std::string ProgressText() const;
    int Percent() const;
    // Stops the batch and waits, at most `bound`, until its job threads have ended. True
    // when none is left.
    bool StopAndWait(std::chrono::milliseconds bound);
    // Job threads alive now.
    int LiveJobs() const;

    // ---- start operations
    void StartFindDomains(std::unique_ptr<StHarvestJob> request);
    void StartSiteImport(std::unique_ptr<StListingRequest> request);
    // `skipped`: lines that could be no domain, left out and counted.
    int ImportTextFile(const std::string& path, std::size_t* skipped = nullptr);
    // Import list (job 12): a drop list from a file or a URL (kept in the install folder's
    // droplists/ and fetched again only when it changed) into Temp with its facts, the whole
    // list in one flush. The batch's outcome carries the job's counts, or why it stored
    // nothing. False when no database is open or nothing is named.
    bool StartDropListImport(const std::string& fileOrUrl, DropFormat format);
    // Zone diff (job 13): the names that left the zone between two zone files go into Temp
    // with source "zone:<tld>" and the newer file's day as LeftZone; those that came in are
    // written to `addedPath` when it is not empty. As above for its outcome.
    bool StartZoneDiff(const std::string& oldPath, const std::string& newPath,
                       const std::string& tld, const std::string& addedPath);
    // Zone diff through ICANN's zone-file service (job 14): the zones of `tlds` (lower case,
    // no dots; empty: every zone the account is approved for) downloaded at most once a day
    // into the install folder's zones/, then the diff of each TLD's two newest files, unless
    // `downloadOnly`. False with `error` when services.ini holds no account.
    bool StartCzds(const std::vector<std::string>& tlds, bool downloadOnly, std::string& error);
    // ---- table operations: each returns the database manager's result; a failure is also
    // told to the front end (FrontEnd::ReportError) and the log, with SQLite's reason.
    int ClearEvaluation();
    int AddAllToMonitoring();
    int AddSelectedToMonitoring(const std::vector<std::string>& selected);
    // Return Up: the selected rows of Main back to Temp.
    int ReturnUp(const std::vector<std::string>& selected);
    int DeleteSelected(const std::string& table, const std::vector<std::string>& selected);
    // The grids' Edit and New (the grid reloads itself afterwards).
    int UpdateRecord(const std::string& table, const std::string& oldUrl,
                     const StRecordEdit& record);
    int InsertRecord(const std::string& table, const StRecordEdit& record);

    // ---- changes of the engine table, the saved filters: reported as the table operations
    int SaveEngine(const StEngine& record);
    int SaveFilter(const std::string& name, const StFilter& record);
    // DBR_NOT_FOUND (reported as no failure) when no filter has that name.
    int DeleteFilter(const std::string& name);
    // The CSV export of `table`: the 16 columns, then the catalogue's columns in `extra`. The
    // manager's result (the front ends word its failures themselves).
    int ExportTable(const std::string& table, const std::string& path,
                    std::span<const ColumnInfo* const> extra = {},
                    const ExportOptions& options = {});

    // True while a database is open.
    bool HasDatabase() const { return m_pDomainDB && m_pDomainDB->IsOpen(); }

    // ---- reads for the front ends (nothing is changed). DBR_NOT_OPEN, empty or false while
    // no database is open.
    // `columns` of every row of `table`, sorted by `sort` (null: the table's order).
    int ListTable(std::string_view table, std::span<const ColumnInfo* const> columns,
                  const ColumnInfo* sort, bool ascending, GridValues& rows);
    // The grid's rows of `table` sorted by `sort`; the columns beyond the 16 that `shown` marks
    // false are left empty (empty: all are read).
    int FillGridValues(std::string_view table, GridValues& values, std::string_view sort,
                       const std::vector<bool>& shown);
    // The open database's path, and why the last open failed ("" when it did not).
    std::string DatabasePath() const;
    std::string OpenError() const;
    // The columns of `columnList` of every row of `table`, as text.
    int ReadRows(std::string_view table, std::string_view columnList, std::vector<GridRow>& rows);
    // Rows of `table`; -1 without a database.
    int CountRows(std::string_view table);
    int CountMonitored();
    bool GetHistory(const std::string& domain, std::vector<HistoryRow>& rows, std::string& error);
    int ListFacts(std::string_view domain, std::optional<RegistryFacts>& facts);
    EngineTable Engines() const;
    std::unique_ptr<StEngine> Engine(std::string_view name) const;
    // True when `engine` has a listing query to ask.
    bool HasListedQuery(std::string_view engine) const;
    bool HasWebGraph() const;
    // Non-zero when `domain` is a row of Temp or Main.
    int UrlExists(std::string_view domain);
    // The link-query addresses of every engine measured for `domain` in `table`.
    std::vector<std::string> SearchAddresses(std::string_view table, std::string_view domain);
    std::vector<std::string> FilterNames();
    std::unique_ptr<StFilter> LoadFilter(const std::string& name);

    // ---- start operations of the checks
    // EXECUTE! of the filter page: the rule pass at once, then the network tests (job 4).
    void StartFilter(std::unique_ptr<StFilter> filter);
    // EXECUTE of the link-popularity page for a scope: the coordinator (job 6), which starts
    // the measuring threads (job 7). `selected` are the rows selected in the evaluation grid.
    void StartPopularity(std::unique_ptr<StPopularityJob> record, PopularityScope scope,
                         const std::vector<std::string>& selected = {});
    // Deletes the rows of Temp whose Total is below n; reported as the table operations.
    int DeleteBelowTotal(int n);
    // The decision both front ends make before StartPopularity: with no engine chosen nothing
    // is measured, so the rows below the threshold (when asked) are deleted at once, and the
    // run goes on only for a backorder check.
    PopularityPlan PlanPopularity(const StPopularityJob& record);
    void StartRegistrarCheck(std::unique_ptr<StPopularityJob> record);  // job 5
    void StartBackorderCheck(std::unique_ptr<StPopularityJob> record);  // job 6, marking only
    void StartMonitoring();                                             // command 32785, job 10
    // The grids' Update command: the selected rows of `table` on all ten engines (job 9).
    void StartUpdate(const std::string& table, const std::vector<std::string>& selected);
    // Check registry: the DNS screen and RDAP over the request's domains, in parallel threads
    // (job 11). The number of domains to check (0: nothing to do), or -1 with the reason in
    // `error` when the RDAP bootstrap cannot be read or the table is neither Temp nor Main.
    int StartRegistryCheck(const RegistryCheckRequest& request, std::string& error);
    // Refreshes the install folder's RDAP bootstrap file from RdapBootstrap= (a conditional
    // GET). 0 updated, 1 unchanged, -1 failed; `message` says which.
    int RefreshRdapBootstrap(std::string& message);
    // Check archive: the web archive's capture history of the request's domains, in parallel
    // threads (job 15), paced by ArchivePerMinute= of services.ini. The number of domains
    // started (0: nothing to check); -1, with the reason in `error`, when the table is neither
    // Temp nor Main or the domains could not be read.
    int StartArchiveCheck(const ArchiveCheckRequest& request, std::string& error);
    // Any check over the rows of a table (a job type whose catalogue row has a TableJob): the
    // rows are read into one work list, the catalogue's Prepare fills in `record` once, and
    // each thread gets a copy of it. The number of domains started (0: nothing to check); -1,
    // with the reason in `error`, when the table is neither Temp nor Main, no database is open,
    // the type is no such check or `record` is not its kind, Prepare refused (logged too), or
    // the domains could not be read.
    int StartTableJob(JobType type, const TableJobRows& rows, JobRecord::Data record,
                      std::string& error);

    // Opens the install folder's signals store again and hands it to the database manager
    // (after an import of a new list).
    void ReloadSignals();

    // ---- the job side (JobContext forwards here)
    void JobAddJobs(const BatchState& batch, int n);
    void JobFinished(const BatchState& batch, int n);
    void JobStepProgress(const BatchState& batch, int n);
    bool JobLaunch(const std::shared_ptr<BatchState>& batch, JobType type, JobRecord record);
    bool IsCurrentBatch(const BatchState& batch) const;

  private:
    void EnsureManager();
    // Makes the backorder client from the services' address and credentials.
    void PrepareBackorder();
    // Leaves the current database: stops the batch, waits for its jobs, writes what they
    // queued, cuts them off.
    void LeaveDatabase();
    // Tells the user when a file step could not empty Temp of the database it left.
    void ReportTempNotEmptied();
    // The last flush before the database is left or the program ends: commands it cannot
    // write are reported as lost (the next open drops them).
    void FlushBeforeLeaving();
    // Tells the front end and the log that `what` failed and why, unless `rc` is a success
    // (DBR_OK, or DBR_NOT_FOUND: nothing to do); `retried`: it is tried again later (the
    // front end's ReportRetry). Returns `rc`.
    int Report(int rc, const std::string& what, bool retried = false);
    // Runs a table operation of the manager (DBR_NOT_OPEN without a database), reloads the
    // grids when `refresh`, and reports its result as `what`.
    int RunReported(const std::string& what, const std::function<int()>& operation,
                    bool refresh = true);
    // The batch a start operation joins, or a new one when none is running.
    std::shared_ptr<BatchState> JoinOrBeginBatch();
    // Shows what a change of the batch accounting asks for; a batch that ended is over.
    void ShowLocked(const ProgressNotice& notice);
    // A counted job that never ran: its count is taken back (when its batch is current).
    void TakeBackJob(const BatchState& batch);
    bool Launch(const std::shared_ptr<BatchState>& batch, JobType type, JobRecord record);
    // This start's own list of the rows of Temp that meet `condition` (all rows when empty): a
    // later start loads another one and leaves it alone. Null when it could not be loaded.
    std::shared_ptr<WorkList> LoadTempList(std::string_view condition);
    // Counts one job of `type` for each record and starts them over one start's work list.
    void LaunchOverList(JobType type, const std::shared_ptr<WorkList>& list,
                        std::vector<JobRecord::Data> records);
    // The usual start over a work list: joins (or begins) the batch, expects `steps` more
    // progress steps, then launches the jobs as above.
    void StartOverList(JobType type, std::int64_t steps, const std::shared_ptr<WorkList>& list,
                       std::vector<JobRecord::Data> records);

    // How long leaving a database waits for the jobs of its batch before cutting them off.
    static constexpr std::chrono::milliseconds kLeaveWait{3000};

    FrontEnd* m_pFrontEnd;
    // True after a flush failed with commands left queued, until one succeeds.
    bool m_bFlushFailing = false;
    // The database manager's reports, relayed to the front end.
    FrontEndEvents m_events;
    std::unique_ptr<CDomainDatabase> m_pDomainDB;
    std::string m_strDBName = "Vexmoor.mdb";
    std::string m_strTitle;
    bool m_bKeepTemp = false;
    ServicesConfig m_services;
    std::shared_ptr<DocJobContext> m_pContext;
    // Replaced on the owning thread while jobs may be reading it.
    mutable std::mutex m_csBackorder;
    std::shared_ptr<BackorderClient> m_pBackorder;

    // Batch accounting and the current batch, guarded by m_csProgress.
    mutable std::mutex m_csProgress;
    BatchProgress m_progress;
    std::shared_ptr<BatchState> m_pBatch;
    // The batch that ended or was stopped last, until its outcome is taken.
    std::shared_ptr<BatchState> m_pLastBatch;
    bool m_bLastStopped = false;

    // The job threads: owned and joined by the launcher.
    std::shared_ptr<JobLauncher> m_pLauncher;
};

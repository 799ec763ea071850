/*
 * Holds one SQLite connection to the domain database behind m_csDatabase, together with the table,
 * filter, export and import helpers built on it, the cached engine table, the work lists and the
 * queue of commands that the jobs push. Opening a file resets the connection, lays out the
 * program's own tables and columns, drops what was queued, repairs old totals and reloads the
 * engines. The document-level steps (new from template, open, save as, close) empty the Temp table
 * of the file being left. Queued commands reach the file only when FlushStrStack runs QueueFlush
 * under the lock. Several locked methods call others that lock again (OpenDatabase, CloseDatabase,
 * LoadEngines), so the mutex is taken again by the thread that already holds it.
 */
#include "db/CDomainDatabase.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/Log.h"
#include "db/ArchiveFacts.h"
#include "db/ColumnCatalogue.h"
#include "db/DomainFacts.h"
#include "db/DropFacts.h"
#include "db/FilterRules.h"
#include "db/HistoryTable.h"
#include "db/QueueCommand.h"
#include "db/QueueFlush.h"
#include "db/SignalsStore.h"

namespace fs = std::filesystem;

namespace {

// False when either path is empty or cannot be compared, for example a target that does not exist
// yet.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

// Removes any stale write-ahead log, shared-memory or journal file, so a file put in place is not
// read together with another file's log. Errors such as "not there" are ignored.
void RemoveSidecars(const std::string& path) {
    std::error_code ec;
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
    fs::remove(path + "-journal", ec);
}

}  // namespace

CDomainDatabase::CDomainDatabase(DatabaseEvents* events, std::size_t capacity)
    : m_pEvents(events),
      m_pStrStack(capacity),
      m_tables(m_pDB),
      m_filters(m_pDB),
      m_export(m_pDB),
      m_import(m_pDB) {}

// Closes without emptying Temp, so a run that ends here leaves the Temp rows in the file.
CDomainDatabase::~CDomainDatabase() {
    CloseDatabase();
}

// ---------------------------------------------------------------- connection and file steps

int CDomainDatabase::OpenDatabase(const std::string& path) {
    {
        // The old connection closes before the new file is checked, so a failed open leaves no
        // database open and m_strPath empty. A missing file fails at file_size too.
        std::lock_guard lock(m_csDatabase);
        m_pDB.Close();
        m_strPath.clear();
        m_engines.Reset();
        // An empty file would be taken for a new database and written to; it is not one.
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec || size == 0 || !m_pDB.Open(path)) {
            return DBR_OPEN_FAILED;
        }
        m_strPath = path;
        // The facts table is the program's own: a database made before it existed gets it.
        if (!EnsureFactsTable(m_pDB)) {
            // A failure here is only logged and the open still succeeds; the drop-list columns are
            // tried only when the facts table was laid out.
            WriteLog("The facts table could not be laid out: " + m_pDB.LastError(), LOG_NO_VALUE,
                     path);
        } else if (!EnsureDropFactsColumns(m_pDB)) {
            WriteLog(
                "The drop-list columns of the facts table could not be added: " + m_pDB.LastError(),
                LOG_NO_VALUE, path);
        }
        // So are the archive's facts and the history of Main. A file that cannot take them
        // (read-only) still opens; it only keeps no history.
        std::string laidOut;
        // The || stops at the first failure, so the history table is not tried when the archive
        // columns could not be added; laidOut holds the reason that is logged.
        if (!EnsureArchiveColumns(m_pDB, laidOut) || !EnsureHistoryTable(m_pDB, laidOut)) {
            WriteLog("The history could not be laid out: " + laidOut, LOG_NO_VALUE, path);
        }
        // Commands queued for the previous database are dropped (the document writes them
        // before it leaves a database; what is left here could not be written).
        if (const std::size_t dropped = m_pStrStack.Size(); dropped > 0) {
            WriteLog("Queued commands dropped with the database left:", static_cast<int>(dropped),
                     path);
        }
        m_pStrStack.Clear();
        // The lock is released only after the totals are repaired, and LoadEngines then takes it
        // itself.
        RecomputeTotals();
    }
    return LoadEngines();
}

void CDomainDatabase::RecomputeTotals() {
    // Files written before Total left unmeasured engines out of its sum hold totals that add
    // the -1 of every engine not measured: exactly those rows are put right. A file that
    // cannot be written (read-only, busy) keeps what it holds.
    // Only a file that holds such a row is written to: opening a file that another program
    // is writing to does not wait for it.
    const std::string total = TotalSumExpression();
    for (const char* table : {"Temp", "Main"}) {
        const std::string wrong = " WHERE Total=" + PlainEngineSum() + " AND Total IS NOT " + total;
        SqliteStmt probe =
            m_pDB.Prepare("SELECT 1 FROM [" + std::string(table) + "]" + wrong + " LIMIT 1");
        if (probe.ok() && probe.Next() == SqliteStmt::Step::Row) {
            // Releases the probe's prepared SELECT before the UPDATE runs on the same connection.
            // The UPDATE's result is ignored, so a file that refuses the write keeps its rows as
            // they are.
            probe = SqliteStmt();
            m_pDB.Exec("UPDATE [" + std::string(table) + "] SET Total=" + total + wrong);
        }
    }
}

// Leaves the queue and Temp alone; CloseDocument is the step that also empties Temp.
void CDomainDatabase::CloseDatabase() {
    std::lock_guard lock(m_csDatabase);
    m_pDB.Close();
    m_strPath.clear();
    m_engines.Reset();
}

bool CDomainDatabase::IsOpen() const {
    std::lock_guard lock(m_csDatabase);
    return m_pDB.IsOpen();
}

// Its callers hold the lock. A failure keeps its reason in m_strTempNotEmptied, replacing any
// earlier one, until TakeTempNotEmptied collects it.
void CDomainDatabase::EmptyTempOfLeftFile() {
    if (!m_tables.EmptyTemp()) {
        m_strTempNotEmptied = fs::path(m_strPath).filename().string() + ": " + m_pDB.LastError();
        WriteLog("Domain Evaluation could not be emptied, its rows stay in the file:", LOG_NO_VALUE,
                 m_strTempNotEmptied);
    }
}

// Returns the reason and clears it, so a second call gives an empty string.
std::string CDomainDatabase::TakeTempNotEmptied() {
    std::lock_guard lock(m_csDatabase);
    return std::exchange(m_strTempNotEmptied, {});
}

std::string CDomainDatabase::TakeFailure() const {
    std::lock_guard lock(m_csDatabase);
    return m_pDB.TakeFailure();
}

int CDomainDatabase::ExecuteSQL(std::string_view statement) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    return m_tables.RunText(std::string(statement)) ? DBR_OK : DBR_DAO_ERROR;
}

// ---------------------------------------------------------------- the document's file steps

int CDomainDatabase::NewFromTemplate(const std::string& templatePath,
                                     const std::string& targetPath) {
    // Steps in order: copy to "<target>.new", empty Temp of the open file, close it if it is the
    // target, clear the target's sidecars, then rename. A failed copy returns before anything else
    // has been touched.
    std::lock_guard lock(m_csDatabase);
    std::error_code ec;
    if (!fs::is_regular_file(templatePath, ec)) {
        return DBR_OPEN_FAILED;
    }
    // Copy beside the target first, so that a failed copy changes nothing at all.
    const std::string staging = targetPath + ".new";
    fs::copy_file(templatePath, staging, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(staging, ec);
        return DBR_OPEN_FAILED;
    }
    EmptyTempOfLeftFile();
    // Never replace a file under an open connection.
    if (SameFile(m_strPath, targetPath)) {
        CloseDatabase();
    }
    RemoveSidecars(targetPath);
    fs::rename(staging, targetPath, ec);
    if (ec) {
        fs::remove(staging, ec);
        // If the target was the open file, it was closed above and is still the old file after a
        // failed rename, so it is reopened. Otherwise the open database was never closed.
        if (!m_pDB.IsOpen()) {
            OpenDatabase(targetPath);
        }
        return DBR_OPEN_FAILED;
    }
    return OpenDatabase(targetPath);
}

// An empty or missing file is not a database, and neither is any file SQLite cannot open. The
// probe connection is separate from m_pDB.
bool CDomainDatabase::IsDatabaseFile(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0) {
        return false;
    }
    SqliteDb probe;
    return probe.Open(path);
}

int CDomainDatabase::OpenDocumentFile(const std::string& path) {
    std::lock_guard lock(m_csDatabase);
    // A file that is not a database leaves the open one as it is.
    if (!IsDatabaseFile(path)) {
        return DBR_OPEN_FAILED;
    }
    EmptyTempOfLeftFile();
    return OpenDatabase(path);
}

int CDomainDatabase::SaveDatabaseAs(const std::string& path) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // Saving onto the open file is a no-op: nothing is copied and Temp is not emptied.
    if (SameFile(m_strPath, path)) {
        return DBR_OK;
    }
    // Back the open database up into a staging file, then move it into place: the chosen
    // path is never left half-written, and the copy carries no write-ahead log. The copy
    // takes every table, Temp with it: the rows under evaluation go on in the new file.
    const std::string staging = path + ".new";
    std::error_code ec;
    // An old staging file is removed first, so the backup starts from nothing.
    fs::remove(staging, ec);
    std::string error;
    if (!m_pDB.BackupTo(staging, error)) {
        fs::remove(staging, ec);
        return DBR_DAO_ERROR;
    }
    RemoveSidecars(path);
    fs::rename(staging, path, ec);
    // When the rename fails, the open database is still the old one and keeps its Temp.
    if (ec) {
        fs::remove(staging, ec);
        return DBR_DAO_ERROR;
    }
    // Only now that the copy is in place is the file being left emptied of its Temp.
    EmptyTempOfLeftFile();
    // The left file stays on disk without its Temp rows; the new copy becomes the open database.
    return OpenDatabase(path);
}

void CDomainDatabase::CloseDocument() {
    std::lock_guard lock(m_csDatabase);
    EmptyTempOfLeftFile();
    CloseDatabase();
}

// ---------------------------------------------------------------- saved filters

int CDomainDatabase::FillFilterNames(std::vector<std::string>& names) {
    std::lock_guard lock(m_csDatabase);
    return m_filters.FillFilterNames(names);
}

int CDomainDatabase::SaveFilter(const std::string& name, const StFilter& record) {
    std::lock_guard lock(m_csDatabase);
    return m_filters.SaveFilter(name, record);
}

std::unique_ptr<StFilter> CDomainDatabase::LoadFilter(const std::string& name) {
    std::lock_guard lock(m_csDatabase);
    return m_filters.LoadFilter(name);
}

int CDomainDatabase::DeleteFilter(const std::string& name) {
    std::lock_guard lock(m_csDatabase);
    return m_filters.DeleteFilter(name);
}

// Reads the local clock once here and passes it on to the overload below.
int CDomainDatabase::ApplyFilterRules(std::string_view table, const StFilter& filter) {
    return ApplyFilterRules(table, filter, LocalNow());
}

int CDomainDatabase::ApplyFilterRules(std::string_view table, const StFilter& filter,
                                      const LocalDateTime& now) {
    std::lock_guard lock(m_csDatabase);
    return m_filters.ApplyFilterRules(table, filter, now);
}

// A web graph counts as present only when the store holds a cc-domain import.
bool CDomainDatabase::HasWebGraph() const {
    const std::shared_ptr<const SignalsStore> store = Signals();
    return store != nullptr && store->ImportOf(SignalKind::CcDomain).has_value();
}

int CDomainDatabase::ApplySignalRules(std::string_view table, const StFilter& filter,
                                      int& removed) {
    std::lock_guard lock(m_csDatabase);
    // removed stays 0 unless the delete succeeds. DBR_NOT_FOUND means no cc-domain import, and no
    // rows are read then.
    removed = 0;
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    if (!HasWebGraph()) {
        return DBR_NOT_FOUND;
    }
    std::vector<std::string> urls;
    // An empty condition reads every URL of the table; each one whose cc rank the filter's signal
    // rule removes is deleted in one call.
    if (const int rc = m_tables.ReadUrls(table, "", urls); rc != DBR_OK) {
        return rc;
    }
    std::vector<std::string> doomed;
    for (std::string& url : urls) {
        // m_signals is not null here: HasWebGraph checked it under the same lock, which is still
        // held.
        if (SignalRuleRemoves(m_signals->Lookup(url).ccRank, filter)) {
            doomed.push_back(std::move(url));
        }
    }
    if (doomed.empty()) {
        return DBR_OK;
    }
    const int rc = m_tables.DeleteSelected(table, doomed);
    if (rc == DBR_OK) {
        removed = static_cast<int>(doomed.size());
    }
    return rc;
}

// ---------------------------------------------------------------- engine table

int CDomainDatabase::LoadEngines() {
    std::lock_guard lock(m_csDatabase);
    return m_engines.Load(m_pDB);
}

EngineTable CDomainDatabase::GetEngineTable() const {
    return m_engines.GetEngineTable();
}

int CDomainDatabase::GetEngineQuery(std::string_view name, int& directory, std::string& site,
                                    std::string& query, std::string& queryNext, int& xstart,
                                    int& xstep) const {
    return m_engines.GetEngineQuery(name, directory, site, query, queryNext, xstart, xstep);
}

int CDomainDatabase::GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                                    std::string& listedSearchFor) const {
    return m_engines.GetListedQuery(name, directory, queryListed, listedSearchFor);
}

int CDomainDatabase::GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                                    std::string& searchFor, int& searchForNum,
                                    int& linkToResPos) const {
    return m_engines.GetLinkToQuery(name, directory, query, searchFor, searchForNum, linkToResPos);
}

std::unique_ptr<StEngine> CDomainDatabase::GetEngine(std::string_view name) const {
    return m_engines.GetEngine(name);
}

int CDomainDatabase::SaveEngine(const StEngine* record) {
    std::lock_guard lock(m_csDatabase);
    return m_engines.SaveEngine(m_pDB, record);
}

int CDomainDatabase::BuildSearchCommands(std::string_view table, std::vector<std::string>& urls,
                                         std::string_view domain) {
    std::lock_guard lock(m_csDatabase);
    return m_engines.BuildSearchCommands(m_pDB, table, urls, domain);
}

// ---------------------------------------------------------------- string stack

void CDomainDatabase::PushStrStack(std::string_view command) {
    // The push happens even without an events sink. flushWanted is reported even when the command
    // was not accepted, but DomainQueued only for accepted commands.
    const StringStack::PushResult result = m_pStrStack.Push(command);
    if (m_pEvents == nullptr) {
        return;
    }
    if (result.flushWanted) {
        m_pEvents->FlushWanted();
    }
    if (!result.accepted) {
        return;
    }
    // A new domain may show at once (the owner relays it without waiting).
    if (const std::string_view domain = AddedDomain(command); !domain.empty()) {
        m_pEvents->DomainQueued(std::string(domain));
    }
}

void CDomainDatabase::PushStrStackAll(std::vector<std::string> commands) {
    const StringStack::PushResult result = m_pStrStack.PushAll(std::move(commands));
    // A batch push reports only that a flush is wanted; it raises no DomainQueued for its domains.
    if (m_pEvents != nullptr && result.flushWanted) {
        m_pEvents->FlushWanted();
    }
}

CDomainDatabase::FlushCounts CDomainDatabase::TakeFlushCounts() {
    std::lock_guard lock(m_csDatabase);
    // Returns the counts gathered since the last call and starts them from zero.
    return std::exchange(m_flushCounts, FlushCounts{});
}

int CDomainDatabase::FlushStrStack(int busyWaitMs) {
    std::lock_guard lock(m_csDatabase);
    // The busy wait given applies to this flush only; the default is restored afterwards, even
    // when the flush fails.
    m_pDB.SetBusyWait(busyWaitMs);
    const int rc = QueueFlush(m_pDB, m_pStrStack, &m_flushCounts, m_signals.get()).Run();
    m_pDB.SetBusyWait(SqliteDb::kBusyWaitMs);
    return rc;
}

// ---------------------------------------------------------------- work lists

int CDomainDatabase::LoadFilterLinks(std::string_view table, std::string_view condition) {
    std::vector<std::string> list;
    int rc = DBR_OK;
    {
        std::lock_guard lock(m_csDatabase);
        // Only the read is under the lock. The list is replaced even when the read failed, with
        // whatever was read.
        rc = m_tables.ReadUrls(table, condition, list);
    }
    m_lists.SetFilterLinks(std::move(list));
    return rc;
}

int CDomainDatabase::LoadFilterLinksFromGrid(std::string_view /*table*/,
                                             const std::vector<std::string>& selected) {
    // The table is ignored: the selected URLs become the filter list as they are.
    m_lists.SetFilterLinks(selected);
    return DBR_OK;
}

int CDomainDatabase::SetFilterLinks(std::vector<std::string> list) {
    m_lists.SetFilterLinks(std::move(list));
    return DBR_OK;
}

std::string CDomainDatabase::PopFilterLink() {
    return m_lists.PopFilterLink();
}

int CDomainDatabase::LoadMonitorLinks(int n) {
    std::vector<std::string> links;
    std::vector<std::string> engines;
    int rc = DBR_OK;
    {
        std::lock_guard lock(m_csDatabase);
        rc = m_tables.ReadMonitored(n, links, engines);
    }
    m_lists.SetMonitorLinks(std::move(links), std::move(engines));
    return rc;
}

int CDomainDatabase::PopMonitorLink(std::string& entry, std::string& engines) {
    return m_lists.PopMonitorLink(entry, engines);
}

std::shared_ptr<WorkList> CDomainDatabase::FilterLinks() const {
    return m_lists.FilterLinks();
}

std::shared_ptr<WorkList> CDomainDatabase::MonitorLinks() const {
    return m_lists.MonitorLinks();
}

// ---------------------------------------------------------------- tables and grids

int CDomainDatabase::FillGrid(std::string_view table, std::vector<GridRow>& rows,
                              std::string_view columnList, std::string_view sort) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.FillGrid(table, rows, columnList, sort);
}

int CDomainDatabase::FillGridValues(std::string_view table, GridValues& values,
                                    std::string_view sort, const std::vector<bool>& shown) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.FillGridValues(table, values, sort, m_signals.get(), shown);
}

void CDomainDatabase::SetSignalsStore(std::shared_ptr<const SignalsStore> store) {
    std::lock_guard lock(m_csDatabase);
    m_signals = std::move(store);
}

std::shared_ptr<const SignalsStore> CDomainDatabase::Signals() const {
    std::lock_guard lock(m_csDatabase);
    return m_signals;
}

int CDomainDatabase::CountRows(std::string_view table, std::string_view condition) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.CountRows(table, condition);
}

int CDomainDatabase::CountMonitored() {
    // Counts the rows of Main whose Monitoring is not zero.
    return CountRows("Main", " WHERE Monitoring<>0");
}

int CDomainDatabase::UrlExists(std::string_view domain) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.UrlExists(domain);
}

int CDomainDatabase::ImportDomainsFromFile(std::string_view table, const std::string& path,
                                           std::size_t* skipped) {
    int rc = DBR_OK;
    {
        std::lock_guard lock(m_csDatabase);
        rc = m_import.ImportDomainsFromFile(table, path, skipped);
    }
    // ImportDone is raised only after a successful import, and outside the lock.
    if (rc == DBR_OK && m_pEvents != nullptr) {
        m_pEvents->ImportDone();
    }
    return rc;
}

int CDomainDatabase::DeleteSelected(std::string_view table,
                                    const std::vector<std::string>& selected) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.DeleteSelected(table, selected);
}

int CDomainDatabase::MoveAllToMain() {
    std::lock_guard lock(m_csDatabase);
    return m_tables.MoveAllToMain();
}

int CDomainDatabase::MoveSelected(std::string_view from, std::string_view to,
                                  const std::vector<std::string>& selected) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.MoveSelected(from, to, selected);
}

int CDomainDatabase::UpdateRecord(std::string_view table, std::string_view oldUrl,
                                  const StRecordEdit& record) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.UpdateRecord(table, oldUrl, record);
}

int CDomainDatabase::InsertRecord(std::string_view table, const StRecordEdit& record) {
    std::lock_guard lock(m_csDatabase);
    return m_tables.InsertRecord(table, record);
}

// ---------------------------------------------------------------- export

int CDomainDatabase::ExportTable(std::string_view table, std::string_view columnList,
                                 const std::string& path, const ExportOptions& options) {
    std::lock_guard lock(m_csDatabase);
    return m_export.ExportTable(table, columnList, path, options);
}

int CDomainDatabase::ExportTable(std::string_view table, const std::string& path,
                                 std::span<const ColumnInfo* const> extra,
                                 const ExportOptions& options) {
    std::lock_guard lock(m_csDatabase);
    return m_export.ExportTable(table, path, extra, m_signals.get(), options);
}

bool CDomainDatabase::GetHistory(const std::string& domain, std::vector<HistoryRow>& rows,
                                 std::string& error) {
    std::lock_guard lock(m_csDatabase);
    // With no database open, GetHistory fails with this message rather than reading.
    if (!m_pDB.IsOpen()) {
        error = "no database is open";
        return false;
    }
    return ReadHistory(m_pDB, domain, rows, error);
}

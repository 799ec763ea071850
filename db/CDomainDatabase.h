#pragma once
// The database manager: the single owner of the open database file, the engine table, the
// string stack through which jobs change the database, and the work lists from which parallel
// jobs take their domains. Database work runs on the thread that owns the manager; job threads
// use only PushStrStack, the work-list pops, SetFilterLinks and the engine look-ups.
//
// A facade: it keeps the connection, the file steps and the lock, and forwards every other
// operation to the part that does it (DomainTables, SavedFilters, EngineStore, QueueFlush,
// WorkLists, TableExport, TextImport).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/CellText.h"
#include "db/DatabaseEvents.h"
#include "db/DbResult.h"
#include "db/DomainFacts.h"
#include "db/DomainTables.h"
#include "db/EngineStore.h"
#include "db/GridValues.h"
#include "db/HistoryTable.h"
#include "db/QueueFlush.h"
#include "db/SavedFilters.h"
#include "db/SqliteDb.h"
#include "db/StEngine.h"
#include "db/StFilter.h"
#include "db/StringStack.h"
#include "db/TableExport.h"
#include "db/TextImport.h"
#include "db/WorkList.h"
#include "db/WorkLists.h"

class SignalsStore;
struct LocalDateTime;

class SignalsStore;

class CDomainDatabase {
  public:
    // `events` hears of the domains queued while jobs run, the flush requests and the end of
    // an import; it may be null. `capacity` is the string stack's flush threshold.
    explicit CDomainDatabase(DatabaseEvents* events, std::size_t capacity = 100000);
    ~CDomainDatabase();
    CDomainDatabase(const CDomainDatabase&) = delete;
    CDomainDatabase& operator=(const CDomainDatabase&) = delete;

    // ---- connection and statements
    int OpenDatabase(const std::string& path);  // 0, 4098 (engines unusable) or 274
    void CloseDatabase();
    bool IsOpen() const;
    const std::string& DatabasePath() const { return m_strPath; }
    // Why the last open of a database file failed ("" when it did not).
    const std::string& OpenError() const { return m_pDB.OpenError(); }
    int ExecuteSQL(std::string_view statement);  // 0, 264 or 4096
    // Why the first statement that failed since the last call failed, in SQLite's words (""
    // when none did): what a failed operation's caller tells the user.
    std::string TakeFailure() const;

    // ---- the document's file steps (each empties Temp of the database it leaves)
    // Why Temp of the database a file step left could not be emptied (another program held
    // the file, say): its rows stay in that file. "" when it was emptied; cleared by the call.
    std::string TakeTempNotEmptied();
    // New: a fresh copy of the template over DB/Untitled.mdb, then opened. 0 when done; 274
    // when the template is missing or cannot be copied (nothing changes then).
    int NewFromTemplate(const std::string& templatePath, const std::string& targetPath);
    // Open: empties Temp of the open database, then opens `path`. A file that is not a
    // database is refused first (274) and the open database stays open, Temp untouched.
    int OpenDocumentFile(const std::string& path);
    // True when `path` opens as an SQLite database.
    static bool IsDatabaseFile(const std::string& path);
    // Save as: copies the open database, every table, to `path`, empties Temp of the file it
    // leaves and opens the copy. 0 when done; 4096 when the copy failed (the open database
    // stays open and unchanged).
    int SaveDatabaseAs(const std::string& path);
    // Close: empties Temp and closes the database.
    void CloseDocument();

    // ---- saved filters
    int FillFilterNames(std::vector<std::string>& names);
    int SaveFilter(const std::string& name, const StFilter& record);
    std::unique_ptr<StFilter> LoadFilter(const std::string& name);
    int DeleteFilter(const std::string& name);
    // The filter's rule pass: deletes every row of `table` that its zone, name or expiry rules
    // remove, in one transaction, the expiry rule reckoned from `now` (the local time when not
    // given). 0, 264 without a database, 4096 when a database error ended the pass (the rows
    // deleted until then stay deleted).
    int ApplyFilterRules(std::string_view table, const StFilter& filter);
    int ApplyFilterRules(std::string_view table, const StFilter& filter, const LocalDateTime& now);
    // True when the signals store holds the web graph's domain ranks, which the signal rules
    // go by.
    bool HasWebGraph() const;
    // Deletes the rows of `table` that the signal rules of `filter` remove, the domains looked
    // up in the signals store, in one pass; `removed` counts them. DBR_NOT_FOUND without the
    // web graph's ranks: then nothing is deleted (no rank would read as "not in the graph").
    int ApplySignalRules(std::string_view table, const StFilter& filter, int& removed);

    // ---- engine table
    int LoadEngines();
    EngineTable GetEngineTable() const;
    int GetEngineQuery(std::string_view name, int& directory, std::string& site, std::string& query,
                       std::string& queryNext, int& xstart, int& xstep) const;
    int GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                       std::string& listedSearchFor) const;
    int GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                       std::string& searchFor, int& searchForNum, int& linkToResPos) const;
    std::unique_ptr<StEngine> GetEngine(std::string_view name) const;
    int SaveEngine(const StEngine* record);
    // The link-query addresses of every engine measured for the domain in `table`.
    int BuildSearchCommands(std::string_view table, std::vector<std::string>& urls,
                            std::string_view domain);

    // ---- string stack
    void PushStrStack(std::string_view command);
    // Queues the commands together: the next flush writes all of them or none.
    void PushStrStackAll(std::vector<std::string> commands);
    // Writes the queued commands (QueueFlush); a file another program is writing to is waited
    // for `busyWaitMs` at most.
    int FlushStrStack(int busyWaitMs = SqliteDb::kBusyWaitMs);
    // Rows the flushes wrote since the last call: added, changed (a row once per command) and
    // deleted.
    using FlushCounts = ::FlushCounts;
    FlushCounts TakeFlushCounts();
    std::size_t PendingCommands() const { return m_pStrStack.Size(); }
    // True when exactly this "A" command waits on the string stack.
    bool IsQueued(std::string_view command) const { return m_pStrStack.ContainsInsert(command); }

    // ---- work lists
    int LoadFilterLinks(std::string_view table, std::string_view condition);
    int LoadFilterLinksFromGrid(std::string_view table, const std::vector<std::string>& selected);
    int SetFilterLinks(std::vector<std::string> list);
    std::string PopFilterLink();
    int LoadMonitorLinks(int n);
    int PopMonitorLink(std::string& entry, std::string& engines);
    // The lists the last loads made; a start hands these to its threads, which keep them
    // while a later start loads new ones.
    std::shared_ptr<WorkList> FilterLinks() const;
    std::shared_ptr<WorkList> MonitorLinks() const;

    // ---- tables and grids
    // The kept measurements of a domain of Main, oldest first.
    bool GetHistory(const std::string& domain, std::vector<HistoryRow>& rows, std::string& error);
    int FillGrid(std::string_view table, std::vector<GridRow>& rows,
                 std::string_view columnList = kColumnList16, std::string_view sort = {});
    // Every catalogue column of `table` as values (a grid reload), ordered by `sort`; the
    // columns beyond the 16 that `shown` marks false are left empty (empty: all are read). A
    // database error keeps the rows read before it.
    int FillGridValues(std::string_view table, GridValues& values, std::string_view sort = {},
                       const std::vector<bool>& shown = {});
    int CountRows(std::string_view table, std::string_view condition = {});
    int CountMonitored();
    int UrlExists(std::string_view domain);
    // `skipped`: the lines that could be no domain, left out (db/TextImport.h).
    int ImportDomainsFromFile(std::string_view table, const std::string& path,
                              std::size_t* skipped = nullptr);
    int DeleteSelected(std::string_view table, const std::vector<std::string>& selected);
    int MoveAllToMain();
    int MoveSelected(std::string_view from, std::string_view to,
                     const std::vector<std::string>& selected);

    // ---- single records (the grids' Edit and New)
    // Updates the row of `oldUrl` in `table` from the record dialog; an expiry date that is
    // not given is left as stored. 0, 264 or 4096.
    int UpdateRecord(std::string_view table, std::string_view oldUrl, const StRecordEdit& record);
    // Inserts a row into `table` from the record dialog. 0, 264 or 4096.
    int InsertRecord(std::string_view table, const StRecordEdit& record);

    // ---- listing by the column catalogue, as values (the command line's list)
    // `columns` of every row of `table` (Temp or Main), one cell each in `rows`, sorted by
    // `sort` (null: the table's order). DBR_NOT_FOUND for another table or a read error.
    int ListTable(std::string_view table, std::span<const ColumnInfo* const> columns,
                  const ColumnInfo* sort, bool ascending, GridValues& rows);
    // The registry's facts of one domain, row of a table or not; nothing when never checked.
    int ListFacts(std::string_view domain, std::optional<RegistryFacts>& facts);

    // ---- the signals store the grids, the listing and the export look their columns up in,
    // and whose ranks History keeps beside each measurement (shared by every database of the
    // install folder; none: those columns stay empty).
    void SetSignalsStore(std::shared_ptr<const SignalsStore> store);
    std::shared_ptr<const SignalsStore> Signals() const;

    // ---- export
    // The file is written whole or not at all, and an existing one is replaced only when
    // `options` says so; a database is never the target (db/TableExport.h).
    int ExportTable(std::string_view table, std::string_view columnList, const std::string& path,
                    const ExportOptions& options = {});
    // The 16 columns, then the catalogue's other columns named in `extra` (the ones the user
    // chose to see), the header line naming them.
    int ExportTable(std::string_view table, const std::string& path,
                    std::span<const ColumnInfo* const> extra = {},
                    const ExportOptions& options = {});

  private:
    // Puts right the Total of every row that an earlier version summed with the -1 of its
    // unmeasured engines.
    void RecomputeTotals();
    // Empties Temp of the open database, noting in m_strTempNotEmptied why it failed.
    void EmptyTempOfLeftFile();

    DatabaseEvents* m_pEvents;
    // The connection. Recursive: an operation may call another one that takes it too. The
    // engine table and the work lists have locks of their own.
    mutable std::recursive_mutex m_csDatabase;
    SqliteDb m_pDB;
    std::string m_strPath;
    std::string m_strTempNotEmptied;  // see TakeTempNotEmptied
    StringStack m_pStrStack;
    FlushCounts m_flushCounts;

    DomainTables m_tables;
    SavedFilters m_filters;
    EngineStore m_engines;
    WorkLists m_lists;
    TableExport m_export;
    TextImport m_import;
    std::shared_ptr<const SignalsStore> m_signals;
};

/*
 * Stores saved filters in the Filters table and a filter's web-graph rules in FilterSignalRules, a
 * side table made only once some filter has such a rule. SaveFilter and DeleteFilter change both
 * tables inside one Transaction. LoadFilter reads the Filters row and then overlays the side row.
 * ApplyFilterRules walks a domain table and deletes each row that RuleRemoves picks for the
 * filter. Every public method first checks that the database is open, and returns DBR_NOT_OPEN (or
 * null) when it is not.
 */
#include "db/SavedFilters.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>

#include "db/DbResult.h"
#include "db/FilterRules.h"
#include "db/Transaction.h"

namespace {

// The web-graph rules of a saved filter, in a table of the program's own beside Filters (whose
// columns stay as they are), one row per filter name that has such a rule.
constexpr const char* kCreateSignalRules =
    "CREATE TABLE IF NOT EXISTS FilterSignalRules (\n"
    "    Name            TEXT PRIMARY KEY COLLATE NOCASE,\n"
    "    KeepInWebGraph  INTEGER DEFAULT 0,\n"
    "    RankBetterThan  INTEGER DEFAULT 0\n"
    ");";

// The name is matched exactly as kCreateSignalRules spells it, and a prepare that fails reads as
// no table, so callers then leave the side table alone.
bool HasSignalRulesTable(SqliteDb& db) {
    SqliteStmt query =
        db.Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name='FilterSignalRules'");
    return query.ok() && query.Next() == SqliteStmt::Step::Row;
}

// Replaces the web-graph rules kept under `name` with those of `record` (none: the row goes).
bool SaveSignalRules(SqliteDb& db, const std::string& name, const StFilter& record) {
    // A rule exists only when KeepInWebGraph is nonzero or RankBetterThan is positive; a rank of
    // -3 counts as none, so any row kept under the name is deleted.
    const bool any = record.KeepInWebGraph != 0 || record.RankBetterThan > 0;
    if (!any) {
        // With no rule and no table there is nothing to delete, and the table is not created just
        // to stay empty.
        if (!HasSignalRulesTable(db)) {
            return true;
        }
        SqliteStmt drop = db.Prepare("DELETE FROM FilterSignalRules WHERE Name=?1");
        drop.Bind(1, name);
        return drop.ok() && drop.Run();
    }
    if (!db.Exec(kCreateSignalRules)) {
        return false;
    }
    // INSERT OR REPLACE on the NOCASE primary key overwrites the row of a name that differs only
    // in case, so each filter keeps one row.
    SqliteStmt put = db.Prepare(
        "INSERT OR REPLACE INTO FilterSignalRules (Name, KeepInWebGraph, RankBetterThan) "
        "VALUES(?1, ?2, ?3)");
    put.Bind(1, name);
    put.Bind(2, std::int64_t{record.KeepInWebGraph != 0 ? 1 : 0});
    put.Bind(3, std::int64_t{record.RankBetterThan > 0 ? record.RankBetterThan : 0});
    return put.ok() && put.Run();
}

// The web-graph rules kept under `name`; none in a file without the table.
void LoadSignalRules(SqliteDb& db, const std::string& name, StFilter& filter) {
    if (!HasSignalRulesTable(db)) {
        return;
    }
    SqliteStmt query =
        db.Prepare("SELECT KeepInWebGraph, RankBetterThan FROM FilterSignalRules WHERE Name=?1");
    query.Bind(1, name);
    if (query.ok() && query.Next() == SqliteStmt::Step::Row) {
        filter.KeepInWebGraph = query.Int(0) != 0 ? 1 : 0;
        const std::int64_t rank = query.Int(1);
        // Ranks outside 1..INT_MAX read as 0: a stored 5000000000 would not fit an int, so it
        // becomes no rule rather than a wrapped value.
        filter.RankBetterThan =
            rank > 0 && rank <= std::numeric_limits<int>::max() ? static_cast<int>(rank) : 0;
    }
}

}  // namespace

int SavedFilters::FillFilterNames(std::vector<std::string>& names) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt query = db_.Prepare("SELECT Name FROM [Filters]");
    while (query.Next() == SqliteStmt::Step::Row) {
        names.emplace_back(query.Text(0));
    }
    return DBR_OK;
}

int SavedFilters::SaveFilter(const std::string& name, const StFilter& record) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // The filter and its web-graph rules are written together or not at all.
    Transaction transaction(db_);
    if (!transaction.Began()) {
        return DBR_DAO_ERROR;
    }
    SqliteStmt exists = db_.Prepare("SELECT ID FROM [Filters] WHERE Name=?1");
    exists.Bind(1, name);
    // INSERT is chosen only when the lookup ran and returned no row; otherwise the UPDATE form,
    // keyed by Name, is used.
    const bool insert = exists.ok() && exists.Next() == SqliteStmt::Step::Done;

    // The values are bound, so a text with an apostrophe is stored as typed.
    SqliteStmt statement = db_.Prepare(
        insert ? "INSERT INTO [Filters] (Name, Zone, Listed, RemoveStatus, RemoveStartDigit, "
                 "RemoveStart, RemoveEnd, RemoveContain, RemoveExactly, RemoveNotStartDigit, "
                 "RemoveNotStart, RemoveNotEnd, RemoveNotContain, EliminateRegistered, "
                 "ExpireMoreThan) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                 "?14, ?15)"
               : "UPDATE [Filters] SET Zone=?2, Listed=?3, RemoveStatus=?4, "
                 "RemoveStartDigit=?5, RemoveStart=?6, RemoveEnd=?7, RemoveContain=?8, "
                 "RemoveExactly=?9, RemoveNotStartDigit=?10, RemoveNotStart=?11, "
                 "RemoveNotEnd=?12, RemoveNotContain=?13, EliminateRegistered=?14, "
                 "ExpireMoreThan=?15 WHERE Name=?1");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    // Parameter numbers follow the SQL texts above; ?1 is Name in both forms, so the UPDATE can
    // use it in its WHERE clause.
    statement.Bind(1, name);
    statement.Bind(2, record.Zone);
    statement.Bind(3, std::int64_t{record.Listed});
    statement.Bind(4, std::int64_t{record.RemoveStatus});
    // Flags are stored as 0 or 1 whatever nonzero value the record holds, which is also how
    // LoadFilter reads them back.
    statement.Bind(5, std::int64_t{record.RemoveStartDigit ? 1 : 0});
    statement.Bind(6, record.RemoveStart);
    statement.Bind(7, record.RemoveEnd);
    statement.Bind(8, record.RemoveContain);
    statement.Bind(9, record.RemoveExactly);
    statement.Bind(10, std::int64_t{record.RemoveNotStartDigit ? 1 : 0});
    statement.Bind(11, record.RemoveNotStart);
    statement.Bind(12, record.RemoveNotEnd);
    statement.Bind(13, record.RemoveNotContain);
    statement.Bind(14, std::int64_t{record.EliminateRegistered});
    statement.Bind(15, std::int64_t{record.ExpireMoreThan});
    // A failure in either write returns before Commit, so neither table keeps a change from this
    // call.
    if (!statement.Run() || !SaveSignalRules(db_, name, record)) {
        return DBR_DAO_ERROR;
    }
    return transaction.Commit() ? DBR_OK : DBR_DAO_ERROR;
}

int SavedFilters::DeleteFilter(const std::string& name) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    Transaction transaction(db_);
    if (!transaction.Began()) {
        return DBR_DAO_ERROR;
    }
    SqliteStmt drop = db_.Prepare("DELETE FROM [Filters] WHERE Name=?1");
    drop.Bind(1, name);
    if (!drop.ok() || !drop.Run()) {
        return DBR_DAO_ERROR;
    }
    // sqlite3_changes gives the rows the last DELETE removed on this connection; zero means no
    // filter had that name, and this is checked before the side table is touched.
    if (sqlite3_changes(db_.Handle()) == 0) {
        return DBR_NOT_FOUND;  // the transaction ends unwritten
    }
    // A file without the side table has no rules to delete.
    if (HasSignalRulesTable(db_)) {
        SqliteStmt rules = db_.Prepare("DELETE FROM FilterSignalRules WHERE Name=?1");
        rules.Bind(1, name);
        if (!rules.ok() || !rules.Run()) {
            return DBR_DAO_ERROR;
        }
    }
    return transaction.Commit() ? DBR_OK : DBR_DAO_ERROR;
}

std::unique_ptr<StFilter> SavedFilters::LoadFilter(const std::string& name) {
    if (!db_.IsOpen()) {
        return nullptr;
    }
    SqliteStmt query = db_.Prepare(
        "SELECT Zone, Listed, RemoveStatus, RemoveStartDigit, RemoveStart, RemoveEnd, "
        "RemoveContain, RemoveExactly, RemoveNotStartDigit, RemoveNotStart, RemoveNotEnd, "
        "RemoveNotContain, EliminateRegistered, ExpireMoreThan FROM [Filters] WHERE Name=?1");
    query.Bind(1, name);
    if (query.Next() != SqliteStmt::Step::Row) {
        return nullptr;
    }
    // Column indexes follow the order of the SELECT list above; a filter with no row in
    // FilterSignalRules keeps the rule values a new StFilter holds.
    auto filter = std::make_unique<StFilter>();
    filter->Zone = query.Text(0);
    filter->Listed = static_cast<int>(query.Int(1));
    filter->RemoveStatus = static_cast<int>(query.Int(2));
    filter->RemoveStartDigit = query.Int(3) != 0 ? 1 : 0;
    filter->RemoveStart = query.Text(4);
    filter->RemoveEnd = query.Text(5);
    filter->RemoveContain = query.Text(6);
    filter->RemoveExactly = query.Text(7);
    filter->RemoveNotStartDigit = query.Int(8) != 0 ? 1 : 0;
    filter->RemoveNotStart = query.Text(9);
    filter->RemoveNotEnd = query.Text(10);
    filter->RemoveNotContain = query.Text(11);
    filter->EliminateRegistered = static_cast<int>(query.Int(12));
    filter->ExpireMoreThan = static_cast<int>(query.Int(13));
    LoadSignalRules(db_, name, *filter);
    return filter;
}

int SavedFilters::ApplyFilterRules(std::string_view table, const StFilter& filter,
                                   const LocalDateTime& now) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // The table name is wrapped in brackets, SQLite's identifier quoting, and is used in both
    // statements below.
    const std::string ref = "[" + std::string(table) + "]";
    // One transaction for the whole pass: a hundred thousand single deletes would otherwise
    // each wait for the disk.
    Transaction transaction(db_);
    if (!transaction.Began()) {
        return DBR_DAO_ERROR;
    }
    // rc stays DBR_OK until a prepare, a delete or a step fails; the loop tests rc first, so no
    // further row is read after a failure.
    int rc = DBR_OK;
    {
        SqliteStmt rows = db_.Prepare("SELECT ID, URL, ExpiryDate, RegAvailable FROM " + ref);
        SqliteStmt remove = db_.Prepare("DELETE FROM " + ref + " WHERE ID=?1");
        if (!rows.ok() || !remove.ok()) {
            rc = DBR_DAO_ERROR;
        }
        // Deleting the row just read is safe while the query goes on over the rows after it.
        SqliteStmt::Step step = SqliteStmt::Step::Done;
        while (rc == DBR_OK && (step = rows.Next()) == SqliteStmt::Step::Row) {
            // A NULL ExpiryDate reaches RuleRemoves as no date at all rather than as parsed text.
            const std::optional<ExpiryDate> expiry =
                rows.IsNull(2) ? std::nullopt : ParseExpiryDate(rows.Text(2));
            if (!RuleRemoves(rows.Text(1), expiry, filter, now)) {
                continue;
            }
            // Reset lets the one prepared DELETE run again for each removed row with a new ID.
            remove.Reset();
            remove.Bind(1, rows.Int(0));
            if (!remove.Run()) {
                rc = DBR_DAO_ERROR;
            }
        }
        if (step == SqliteStmt::Step::Error) {
            rc = DBR_DAO_ERROR;
        }
    }
    // The rows deleted before an error stay deleted.
    if (!transaction.Commit()) {
        return DBR_DAO_ERROR;
    }
    // Once the commit succeeds, the pass's own result is returned, so a mid-pass error still
    // yields DBR_DAO_ERROR.
    return rc;
}

// The database manager's part of a filter: the rule pass over a domain table.
#include "db/CDomainDatabase.h"

#include "db/FilterRules.h"

int CDomainDatabase::ApplyFilterRules(std::string_view table, const StFilter& filter) {
    return ApplyFilterRules(table, filter, LocalNow());
}

int CDomainDatabase::ApplyFilterRules(std::string_view table, const StFilter& filter,
                                      const LocalDateTime& now) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    const std::string ref = "[" + std::string(table) + "]";
    // One transaction for the whole pass: a hundred thousand single deletes would otherwise
    // each wait for the disk.
    if (!m_pDB.Exec("BEGIN IMMEDIATE")) {
        return DBR_DAO_ERROR;
    }
    int rc = DBR_OK;
    {
        SqliteStmt rows = m_pDB.Prepare("SELECT ID, URL, ExpiryDate, RegAvailable FROM " + ref);
        SqliteStmt remove = m_pDB.Prepare("DELETE FROM " + ref + " WHERE ID=?1");
        if (!rows.ok() || !remove.ok()) {
            rc = DBR_DAO_ERROR;
        }
        // Deleting the row just read is safe while the query goes on over the rows after it.
        SqliteStmt::Step step = SqliteStmt::Step::Done;
        while (rc == DBR_OK && (step = rows.Next()) == SqliteStmt::Step::Row) {
            const std::optional<ExpiryDate> expiry =
                rows.IsNull(2) ? std::nullopt : ParseExpiryDate(rows.Text(2));
            if (!RuleRemoves(rows.Text(1), expiry, filter, now)) {
                continue;
            }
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
    if (!m_pDB.Exec("COMMIT")) {
        if (m_pDB.InTransaction()) {
            m_pDB.Exec("ROLLBACK");
        }
        return DBR_DAO_ERROR;
    }
    return rc;
}

// The grids' Edit and New: one row written from the record dialog, its values bound so that
// apostrophes in a URL or note are stored as typed.
#include "db/CDomainDatabase.h"

namespace {

std::string TableRef(std::string_view table) {
    return "[" + std::string(table) + "]";
}

// Binds the record's values to ?1 URL, ?2 ExpiryDate (when it has one), ?3 RegAvailable,
// ?4 Monitoring and ?5 Notes, the numbering both statements below share.
void BindRecord(SqliteStmt& statement, const StRecordEdit& record) {
    statement.Bind(1, record.URL);
    if (record.ExpiryDate) {
        statement.Bind(2, *record.ExpiryDate);
    }
    if (record.RegAvailable) {
        statement.Bind(3, std::int64_t{*record.RegAvailable ? 1 : 0});
    }
    statement.Bind(4, std::int64_t{record.Monitoring ? 1 : 0});
    statement.Bind(5, record.Notes);
}

}  // namespace

int CDomainDatabase::UpdateRecord(std::string_view table, std::string_view oldUrl,
                                  const StRecordEdit& record) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    const std::string expiry = record.ExpiryDate ? " ExpiryDate=?2," : "";
    const std::string available = record.RegAvailable ? " RegAvailable=?3," : "";
    SqliteStmt statement = m_pDB.Prepare("UPDATE " + TableRef(table) + " SET URL=?1," + expiry +
                                         available + " Monitoring=?4, Notes=?5 WHERE URL=?6");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    BindRecord(statement, record);
    statement.Bind(6, oldUrl);
    return statement.Run() ? DBR_OK : DBR_DAO_ERROR;
}

int CDomainDatabase::InsertRecord(std::string_view table, const StRecordEdit& record) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // What the dialog leaves open keeps the table's default: no date, not checked yet (-1).
    std::string columns = "URL";
    std::string values = "?1";
    if (record.ExpiryDate) {
        columns += ", ExpiryDate";
        values += ", ?2";
    }
    if (record.RegAvailable) {
        columns += ", RegAvailable";
        values += ", ?3";
    }
    SqliteStmt statement = m_pDB.Prepare("INSERT INTO " + TableRef(table) + " (" + columns +
                                         ", Monitoring, Notes) VALUES(" + values + ", ?4, ?5)");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    BindRecord(statement, record);
    return statement.Run() ? DBR_OK : DBR_DAO_ERROR;
}

// The database manager's listing of a table by the column catalogue, as values (the command
// line's list), and the registry's facts of a single domain.
#include "db/CDomainDatabase.h"

#include "db/CatalogueRows.h"

// Resets `rows` to one column per requested column before any check, so a closed database or a
// table other than Temp or Main still leaves an empty result of the right width. The read itself
// is ReadCatalogueRows, given the signals store when one is set (null otherwise).
int CDomainDatabase::ListTable(std::string_view table, std::span<const ColumnInfo* const> columns,
                               const ColumnInfo* sort, bool ascending, GridValues& rows) {
    std::lock_guard lock(m_csDatabase);
    rows = GridValues(static_cast<int>(columns.size()));
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    if (table != "Temp" && table != "Main") {
        return DBR_NOT_FOUND;
    }
    CatalogueSort order;
    order.column = sort;
    order.ascending = ascending;
    return ReadCatalogueRows(m_pDB, m_signals.get(), table, columns, order, rows);
}

int CDomainDatabase::ListFacts(std::string_view domain, std::optional<RegistryFacts>& facts) {
    std::lock_guard lock(m_csDatabase);
    // Cleared first, so every path that finds no row leaves `facts` empty.
    facts.reset();
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt query = m_pDB.Prepare(
        "SELECT URL, Status, Expires, Created, Registrar, Checked FROM [DomainFacts] WHERE URL=?1");
    // A failed prepare or bind is DBR_NOT_FOUND, but a domain with no row is DBR_OK with `facts`
    // empty.
    if (!query.ok() || !query.Bind(1, domain)) {
        return DBR_NOT_FOUND;
    }
    if (query.Next() == SqliteStmt::Step::Row) {
        const auto text = [&query](int c) {
            // A cell that is NULL or a number becomes an empty string rather than its number
            // written out.
            return query.Value(c).kind == CellValue::Kind::Text ? std::string(query.Text(c))
                                                                : std::string();
        };
        facts = RegistryFacts{text(0), text(1), text(2), text(3), text(4), text(5)};
    }
    return DBR_OK;
}

// The database manager's listing of a table with its facts, as values (the command line's list).
#include "db/CDomainDatabase.h"

int CDomainDatabase::ListTable(std::string_view table, std::span<const ListColumn* const> columns,
                               const ListColumn* sort, bool ascending,
                               std::vector<std::vector<ListValue>>& rows) {
    std::lock_guard lock(m_csDatabase);
    rows.clear();
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    if (table != "Temp" && table != "Main") {
        return DBR_NOT_FOUND;
    }
    SqliteStmt query = m_pDB.Prepare(ListingSql(table, columns, sort, ascending));
    if (!query.ok()) {
        return DBR_NOT_FOUND;
    }
    SqliteStmt::Step step;
    while ((step = query.Next()) == SqliteStmt::Step::Row) {
        std::vector<ListValue> row(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const CellValue value = query.Value(static_cast<int>(c));
            ListValue& cell = row[c];
            switch (value.kind) {
                case CellValue::Kind::Null:
                    break;
                case CellValue::Kind::Integer:
                    cell.kind = ListValue::Kind::kInteger;
                    cell.integer = value.integer;
                    break;
                case CellValue::Kind::Real:
                    cell.kind = ListValue::Kind::kInteger;
                    cell.integer = static_cast<std::int64_t>(value.real);
                    break;
                case CellValue::Kind::Text:
                    cell.kind = ListValue::Kind::kText;
                    cell.text = std::string(value.text);
                    break;
            }
        }
        rows.push_back(std::move(row));
    }
    return step == SqliteStmt::Step::Done ? DBR_OK : DBR_NOT_FOUND;
}

int CDomainDatabase::ListFacts(std::string_view domain, std::vector<std::vector<ListValue>>& rows) {
    std::lock_guard lock(m_csDatabase);
    rows.clear();
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt query = m_pDB.Prepare(
        "SELECT URL, Status, Expires, Created, Registrar, Checked FROM [DomainFacts] WHERE URL=?1");
    if (!query.ok() || !query.Bind(1, domain)) {
        return DBR_NOT_FOUND;
    }
    if (query.Next() == SqliteStmt::Step::Row) {
        std::vector<ListValue> row(6);
        for (int c = 0; c < 6; ++c) {
            if (query.Value(c).kind == CellValue::Kind::Text) {
                row[c].kind = ListValue::Kind::kText;
                row[c].text = std::string(query.Text(c));
            }
        }
        rows.push_back(std::move(row));
    }
    return DBR_OK;
}

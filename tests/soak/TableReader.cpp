/*
 * Reads the document's database without writing to it. Whole tables become maps from ID to rows
 * whose cells keep each column's storage type and exact bytes, so two snapshots can be compared
 * byte for byte. The two presence statements are prepared once and reused for every lookup, while
 * other queries are prepared and finalized per call. A failed prepare leaves its message in error_
 * and returns an empty result.
 */
#include "TableReader.h"

namespace {

// Reset first so the shared statement can be rebound. SQLITE_TRANSIENT makes SQLite copy the
// view's bytes, which need not end in a zero. The reset after stepping leaves the statement idle
// between lookups rather than halfway through a result.
bool Exists(sqlite3_stmt* statement, std::string_view domain) {
    sqlite3_reset(statement);
    sqlite3_bind_text(statement, 1, domain.data(), static_cast<int>(domain.size()),
                      SQLITE_TRANSIENT);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_reset(statement);
    return found;
}

std::string Cell(sqlite3_stmt* statement, int column) {
    const int type = sqlite3_column_type(statement, column);
    // The first character is the SQLite type code as a digit: the integer 42 becomes "142", the
    // text ab becomes "3ab" and NULL becomes just "5". Equal bytes of different types therefore
    // never compare equal.
    std::string cell(1, static_cast<char>('0' + type));
    if (type == SQLITE_NULL) {
        return cell;
    }
    const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(statement, column)
                                            : sqlite3_column_text(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    if (bytes != nullptr && size > 0) {
        cell.append(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
    return cell;
}

}  // namespace

TableReader::TableReader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open may still hand back a handle carrying the reason, so it is closed either
        // way and ok() reports false.
        error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open " + path;
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Waits up to five seconds on a lock held by the document's writes instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM Temp WHERE URL=?1 LIMIT 1", -1, &inTemp_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db_, "SELECT 1 FROM Main WHERE URL=?1 LIMIT 1", -1, &inMain_, nullptr) !=
            SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
    }
}

TableReader::~TableReader() {
    sqlite3_finalize(inTemp_);
    sqlite3_finalize(inMain_);
    sqlite3_close(db_);
}

std::map<std::int64_t, TableReader::Row> TableReader::Rows(std::string_view table) {
    std::map<std::int64_t, Row> rows;
    sqlite3_stmt* query = nullptr;
    const std::string sql = "SELECT * FROM [" + std::string(table) + "]";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return rows;
    }
    const int columns = sqlite3_column_count(query);
    while (sqlite3_step(query) == SQLITE_ROW) {
        Row row;
        std::int64_t id = 0;
        for (int c = 0; c < columns; ++c) {
            const std::string name = sqlite3_column_name(query, c);
            // Rows are keyed by the ID column. A table without one puts every row on key 0, where
            // emplace keeps only the first row.
            if (name == "ID") {
                id = sqlite3_column_int64(query, c);
            }
            std::string cell = Cell(query, c);
            if (name == "URL") {
                // The URL is kept without its type digit, so a NULL URL leaves it empty.
                row.url = cell.substr(1);
            }
            row.cells.emplace_back(name, std::move(cell));
        }
        rows.emplace(id, std::move(row));
    }
    sqlite3_finalize(query);
    return rows;
}

bool TableReader::Present(std::string_view domain) {
    return Exists(inTemp_, domain) || Exists(inMain_, domain);
}

std::vector<std::string> TableReader::Duplicates() {
    std::vector<std::string> urls;
    sqlite3_stmt* query = nullptr;
    // UNION ALL keeps repeats within one table, and the NOCASE grouping counts spellings that
    // differ only in letter case as one URL.
    const char* sql =
        "SELECT URL FROM (SELECT URL FROM Temp UNION ALL SELECT URL FROM Main) "
        "GROUP BY URL COLLATE NOCASE HAVING COUNT(*) > 1";
    if (sqlite3_prepare_v2(db_, sql, -1, &query, nullptr) != SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return urls;
    }
    while (sqlite3_step(query) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(query, 0);
        urls.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(query);
    return urls;
}

std::vector<std::string> TableReader::Urls(std::string_view table, std::string_view condition) {
    std::vector<std::string> urls;
    sqlite3_stmt* query = nullptr;
    // The condition is pasted in as written, so it must begin with a space.
    const std::string sql = "SELECT URL FROM [" + std::string(table) + "]" + std::string(condition);
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return urls;
    }
    while (sqlite3_step(query) == SQLITE_ROW) {
        // Read as a blob so every stored byte reaches the string, a zero byte included.
        const auto* text = static_cast<const char*>(sqlite3_column_blob(query, 0));
        const int size = sqlite3_column_bytes(query, 0);
        urls.emplace_back(text != nullptr ? std::string(text, static_cast<std::size_t>(size))
                                          : std::string());
    }
    sqlite3_finalize(query);
    return urls;
}

/*
 * Reads the rows of a domain table by the column catalogue, each cell a CellValue.
 * CatalogueRowsSql builds one SELECT over the table, aliased D, with the catalogue columns and
 * their joins, leaving out the signals store's columns. Visit steps that query, fills the signal
 * columns by looking up the URL appended as the last result column, and hands each row to a sink.
 * A sort by an ordinary column goes into ORDER BY. A sort by a signal column cannot, so
 * ReadCatalogueRows reads every row into GridValues and sorts there, and VisitCatalogueRows
 * replays that stored result to its sink.
 */
#include "db/CatalogueRows.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

#include "base/PlainText.h"
#include "db/DbResult.h"
#include "db/SignalsStore.h"
#include "db/SqliteDb.h"

namespace {

// A text shorter than `tail` never matches; case is ignored.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

// The SQL that gives a column's value.
std::string Expression(const ColumnInfo& column) {
    // A joined column's source is used as given, since it names its joined table. Any other column
    // is read from the main table, so a column named URL gives "D.URL".
    return column.Joined() ? std::string(column.source) : "D." + std::string(column.name);
}

// A NULL value keeps the default Null kind. Text is read through sqlite3_value_blob, so it is not
// converted, and the cell only views SQLite's buffer, which the next step or finalize of the query
// can invalidate: a sink must copy what it keeps.
CellValue SqliteCell(sqlite3_stmt* query, int c) {
    CellValue cell;
    sqlite3_value* value = sqlite3_column_value(query, c);
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            cell.kind = CellValue::Kind::Integer;
            cell.integer = sqlite3_value_int64(value);
            break;
        case SQLITE_FLOAT:
            cell.kind = CellValue::Kind::Real;
            cell.real = sqlite3_value_double(value);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // Taken as bytes, never copied to add a NUL.
            const void* bytes = sqlite3_value_blob(value);
            cell.kind = CellValue::Kind::Text;
            cell.text = std::string_view(static_cast<const char*>(bytes),
                                         bytes != nullptr ? sqlite3_value_bytes(value) : 0);
            break;
        }
        default:
            break;
    }
    return cell;
}

// An empty optional gives a NULL cell; a set one is widened to int64.
template <typename T>
CellValue Integer(const std::optional<T>& value) {
    CellValue cell;
    if (value) {
        cell.kind = CellValue::Kind::Integer;
        cell.integer = static_cast<std::int64_t>(*value);
    }
    return cell;
}

// CcHarmonic is the one real-valued field. A field the lookup left unset, and None, give NULL.
CellValue SignalCell(const SignalValues& values, SignalField field) {
    switch (field) {
        case SignalField::CcRank:
            return Integer(values.ccRank);
        case SignalField::CcHarmonic: {
            CellValue cell;
            if (values.ccHarmonic) {
                cell.kind = CellValue::Kind::Real;
                cell.real = *values.ccHarmonic;
            }
            return cell;
        }
        case SignalField::PageRankPos:
            return Integer(values.pageRankPos);
        case SignalField::Tranco:
            return Integer(values.tranco);
        case SignalField::MajesticRank:
            return Integer(values.majesticRank);
        case SignalField::RefSubNets:
            return Integer(values.refSubNets);
        case SignalField::None:
            break;
    }
    return {};
}

// SQLite's order of values: NULL first, then numbers, then texts (bytes).
int CompareCells(const CellValue& a, const CellValue& b) {
    // Integers and reals share one rank, so NULL sorts before 3 and 3 before any text.
    const auto rank = [](const CellValue& v) {
        switch (v.kind) {
            case CellValue::Kind::Null:
                return 0;
            case CellValue::Kind::Integer:
            case CellValue::Kind::Real:
                return 1;
            case CellValue::Kind::Text:
                return 2;
        }
        return 0;
    };
    if (rank(a) != rank(b)) {
        return rank(a) < rank(b) ? -1 : 1;
    }
    // Both sides are compared as doubles, so integer 3 and real 3.0 compare equal. Texts compare
    // bytewise, so "B" sorts before "a".
    if (rank(a) == 1) {
        const double x =
            a.kind == CellValue::Kind::Integer ? static_cast<double>(a.integer) : a.real;
        const double y =
            b.kind == CellValue::Kind::Integer ? static_cast<double>(b.integer) : b.real;
        return x < y ? -1 : y < x ? 1 : 0;
    }
    // Two NULLs compare equal.
    return rank(a) == 2 ? a.text.compare(b.text) : 0;
}

// Reads the rows, sorted by SQL where the sort column is not one of the signals store's.
int Visit(SqliteDb& db, const SignalsStore* store, std::string_view table,
          std::span<const ColumnInfo* const> columns, const CatalogueSort& sort,
          const CatalogueRowSink& sink) {
    if (!db.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    const bool lookUp = std::any_of(columns.begin(), columns.end(), [](const ColumnInfo* c) {
        return c != nullptr && c->FromSignals();
    });
    // Without a store, or with an empty one, no URL is read, and every signal cell stays NULL
    // through the default `found`.
    const bool useStore = lookUp && store != nullptr && store->HasAny();
    // The raw SQL text is used unless a catalogue column not from the store is given. A signal
    // sort column keeps `sort.sql`, and the caller sorts in memory.
    std::string orderBy = sort.sql;
    if (sort.column != nullptr && !sort.column->FromSignals()) {
        orderBy = Expression(*sort.column) + (sort.ascending ? " ASC" : " DESC");
    }
    std::string sql = CatalogueRowsSql(columns, table, orderBy, useStore);
    // A sort by a joined column that is not read still needs its table.
    if (sort.column != nullptr && sort.column->Joined() &&
        sql.find(sort.column->join) == std::string::npos) {
        // Here `orderBy` is set, because a joined column is never a signal column, so " ORDER BY "
        // is present. The join goes before it, after the other joins.
        sql.insert(sql.find(" ORDER BY "), " " + std::string(sort.column->join));
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), static_cast<int>(sql.size()), &query,
                           nullptr) != SQLITE_OK) {
        // Finalizing a null statement is harmless. A statement that fails to prepare reads as
        // DBR_NOT_FOUND.
        sqlite3_finalize(query);
        return DBR_NOT_FOUND;
    }
    // One row buffer is reused for every row, so the sink sees fresh values each call and must
    // copy what it keeps.
    std::vector<CellValue> row(columns.size());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query)) == SQLITE_ROW) {
        // `c` counts SQL result columns and advances only for columns read from SQL, since signal
        // and null columns have no result column.
        int c = 0;
        SignalValues found;
        if (useStore) {
            // With `useStore`, CatalogueRowsSql appended D.URL as the final result column.
            const CellValue url = SqliteCell(query, sqlite3_column_count(query) - 1);
            if (url.kind == CellValue::Kind::Text) {
                found = store->Lookup(url.text);
            }
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            row[i] = columns[i] == nullptr       ? CellValue()
                     : columns[i]->FromSignals() ? SignalCell(found, columns[i]->signal)
                                                 : SqliteCell(query, c++);
        }
        if (!sink(row)) {
            // A sink that stops the read counts as success, not as an error.
            step = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(query);
    // Any other step code (an error, a busy file) is DBR_NOT_FOUND; the rows already given to the
    // sink stay given.
    return step == SQLITE_DONE ? DBR_OK : DBR_NOT_FOUND;
}

}  // namespace

// "ExpiryDate DESC" splits into a column and a direction when the part before the suffix is a
// catalogue column. Text with no suffix, or naming no catalogue column, is kept whole as raw ORDER
// BY SQL.
CatalogueSort CatalogueSort::FromText(std::string_view text) {
    CatalogueSort sort;
    for (const auto& [tail, ascending] : {std::pair{" ASC", true}, std::pair{" DESC", false}}) {
        if (EndsWithNoCase(text, tail)) {
            if (const ColumnInfo* column =
                    FindColumn(text.substr(0, text.size() - std::string_view(tail).size()))) {
                sort.column = column;
                sort.ascending = ascending;
                return sort;
            }
        }
    }
    sort.sql = std::string(text);
    return sort;
}

// Pointers into GridColumns(), in its order.
std::vector<const ColumnInfo*> AllColumns() {
    std::vector<const ColumnInfo*> columns;
    for (const ColumnInfo& column : GridColumns()) {
        columns.push_back(&column);
    }
    return columns;
}

// The described columns come first, then each extra in its given order, nulls and duplicates
// skipped.
std::vector<const ColumnInfo*> DescribedColumnsAnd(std::span<const ColumnInfo* const> extra) {
    std::vector<const ColumnInfo*> columns;
    for (std::size_t i = 0; i < kDescribedColumnCount; ++i) {
        columns.push_back(&kColumns[i]);
    }
    for (const ColumnInfo* column : extra) {
        if (column != nullptr &&
            std::find(columns.begin(), columns.end(), column) == columns.end()) {
            columns.push_back(column);
        }
    }
    return columns;
}

std::string CatalogueRowsSql(std::span<const ColumnInfo* const> columns, std::string_view table,
                             std::string_view orderBy, bool withUrl) {
    std::string sql = "SELECT ";
    std::vector<std::string_view> joins;
    bool first = true;
    for (const ColumnInfo* column : columns) {
        if (column == nullptr || column->FromSignals()) {
            continue;
        }
        if (!first) {
            sql += ", ";
        }
        first = false;
        sql += Expression(*column);
        // Each distinct join is added once, in the order of first use.
        if (column->Joined() && !column->join.empty() &&
            std::find(joins.begin(), joins.end(), column->join) == joins.end()) {
            joins.push_back(column->join);
        }
        // The alias keeps the names the sort and the value rules go by, whatever the joins.
        sql += " AS ";
        sql += column->name;
    }
    // D.URL is added for the store lookup, or alone when no column comes from SQL, so the SELECT
    // list is never empty.
    if (withUrl || first) {
        sql += first ? "D.URL" : ", D.URL";
    }
    sql += " FROM [";
    sql += table;
    sql += "] AS D";
    for (const std::string_view join : joins) {
        sql += ' ';
        sql += join;
    }
    if (!orderBy.empty()) {
        sql += " ORDER BY ";
        sql += orderBy;
    }
    return sql;
}

int VisitCatalogueRows(SqliteDb& db, const SignalsStore* store, std::string_view table,
                       std::span<const ColumnInfo* const> columns, const CatalogueSort& sort,
                       const CatalogueRowSink& row) {
    // Without a signal sort the rows stream straight from the query.
    if (sort.column == nullptr || !sort.column->FromSignals()) {
        return Visit(db, store, table, columns, sort, row);
    }
    // A signal sort needs every row before the first can be given, so the sorted result is read
    // whole and then replayed. A sink that stops only ends the replay; the read's code is
    // returned.
    GridValues values(static_cast<int>(columns.size()));
    const int rc = ReadCatalogueRows(db, store, table, columns, sort, values);
    std::vector<CellValue> cells(columns.size());
    for (std::size_t r = 0; r < values.RowCount(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            cells[c] = values.Value(r, static_cast<int>(c));
        }
        if (!row(cells)) {
            break;
        }
    }
    return rc;
}

int ReadCatalogueRows(SqliteDb& db, const SignalsStore* store, std::string_view table,
                      std::span<const ColumnInfo* const> columns, const CatalogueSort& sort,
                      GridValues& values) {
    const bool inMemory = sort.column != nullptr && sort.column->FromSignals();
    // A sort by a signal column that is not shown reads it too, and drops it after.
    std::vector<const ColumnInfo*> read(columns.begin(), columns.end());
    const auto at = std::find(read.begin(), read.end(), sort.column);
    // With three columns and an unshown signal sort column, `read` has four and `sortColumn` is 3,
    // the appended one.
    const bool extra = inMemory && at == read.end();
    const int sortColumn = static_cast<int>(at - read.begin());
    if (extra) {
        read.push_back(sort.column);
    }
    // The rows go straight into `values` (keeping the room it has) unless it has another
    // shape or the sort needs a column more.
    // Only the columns read are stored: the others would be NULL in every row.
    std::vector<bool> stored(read.size());
    for (std::size_t c = 0; c < read.size(); ++c) {
        stored[c] = read[c] != nullptr;
    }
    GridValues other;
    GridValues* target = &values;
    // `values` is reused in place only when its width already matches and no column is appended.
    if (extra || values.ColumnCount() != static_cast<int>(read.size())) {
        other = GridValues(static_cast<int>(read.size()));
        other.StoreOnly(stored);
        // The old contents' size is a hint for the room to reserve.
        other.Reserve(values.RowCount(), values.TextBytes());
        target = &other;
    } else {
        values.StoreOnly(stored);
    }
    GridValues& all = *target;
    const int rc = Visit(db, store, table, read, sort, [&all](std::span<const CellValue> row) {
        all.AppendRow(row.data());
        return true;
    });
    if (inMemory) {
        // The store is no SQL table: its columns are sorted here, stably, as SQLite would.
        std::vector<std::size_t> order(all.RowCount());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int cmp = CompareCells(all.Value(a, sortColumn), all.Value(b, sortColumn));
            return sort.ascending ? cmp < 0 : cmp > 0;
        });
        // Applies the sorted order and keeps the first `columns.size()` columns, dropping an
        // appended sort column.
        all.Reorder(order, static_cast<int>(columns.size()));
    }
    if (target != &values) {
        // The result moves into `values`; its old contents go to `other` and are dropped.
        values.Swap(other);
    }
    // After a read error the rows read before it are kept and still sorted.
    return rc;
}

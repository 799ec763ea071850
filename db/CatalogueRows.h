#pragma once
// The rows of Temp or Main by the column catalogue, in one pass: one SELECT reads the table's
// own columns and the per-domain facts joined to them, and the signals store's values are looked
// up by each row's domain as the row goes by; never a query per cell. The grid, the export and
// the command line's list all read their rows here.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/CellText.h"
#include "db/GridValues.h"

class SignalsStore;
class SqliteDb;

// The order of the rows: a catalogue column up or down, or (for callers that sort by what is
// no column, such as the row id) an SQL ORDER BY text; neither: the table's own order.
struct CatalogueSort {
    const ColumnInfo* column = nullptr;
    bool ascending = true;
    std::string sql;

    // "Name ASC" / "Name DESC" of a catalogue column (the grid's sort text) becomes that
    // column; any other text is kept as SQL.
    static CatalogueSort FromText(std::string_view text);
};

// Every catalogue column, in order, as pointers.
std::vector<const ColumnInfo*> AllColumns();
// The 16 described columns followed by `extra` (those of the 16 among them are skipped).
std::vector<const ColumnInfo*> DescribedColumnsAnd(std::span<const ColumnInfo* const> extra);

// The SELECT of the SQL values of `columns` (signal columns read nothing here); when
// `withUrl`, D.URL is read last, for the signal look-ups.
std::string CatalogueRowsSql(std::span<const ColumnInfo* const> columns, std::string_view table,
                             std::string_view orderBy, bool withUrl);

// Calls `row` with the values of each row in the order of `columns`; `row` returning false
// stops. A null entry of `columns` is a column not read: its cells are NULL. A sort by a signal
// column is made in memory. DBR_OK, DBR_NOT_FOUND when the table could not be read (the rows handed
// over before the error stay handed over).
using CatalogueRowSink = std::function<bool(std::span<const CellValue> values)>;
int VisitCatalogueRows(SqliteDb& db, const SignalsStore* store, std::string_view table,
                       std::span<const ColumnInfo* const> columns, const CatalogueSort& sort,
                       const CatalogueRowSink& row);

// The same, kept in `values` (which is emptied first and must have one cell per column).
int ReadCatalogueRows(SqliteDb& db, const SignalsStore* store, std::string_view table,
                      std::span<const ColumnInfo* const> columns, const CatalogueSort& sort,
                      GridValues& values);

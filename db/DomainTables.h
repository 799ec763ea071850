#pragma once
// The two domain tables, Temp (Domain Evaluation) and Main (Domain Monitoring): grid reads,
// counts, deletes, moves between them and the record dialog's single rows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/CellText.h"
#include "db/GridValues.h"
#include "db/SqliteDb.h"

class SignalsStore;

// What the record dialog edits of a row.
struct StRecordEdit {
    std::string URL;
    std::optional<std::string> ExpiryDate;  // ISO "YYYY-MM-DD"; not given: left as it is
    std::optional<bool> RegAvailable;  // not given: left as stored (a new row: not checked yet)
    bool Monitoring = false;
    std::string Notes;
};

// One grid row: the cell texts in the order of the column list read.
using GridRow = std::vector<std::string>;

class DomainTables {
  public:
    explicit DomainTables(SqliteDb& db) : db_(db) {}

    // The texts of `columnList` of every row, as the grid shows them by column place.
    int FillGrid(std::string_view table, std::vector<GridRow>& rows, std::string_view columnList,
                 std::string_view sort);
    // Every catalogue column of `table` as values, the signals store's looked up in `store`
    // (none: those cells are empty); the rows read before an error stay. `sort`: a column name
    // and " ASC"/" DESC", or other SQL of an ORDER BY. A column beyond the 16 whose entry in
    // `shown` is false is not read (its cells are empty): what the grid does not show costs
    // nothing. An empty `shown` reads them all.
    int FillGridValues(std::string_view table, GridValues& values, std::string_view sort,
                       const SignalsStore* store = nullptr, const std::vector<bool>& shown = {});
    int CountRows(std::string_view table, std::string_view condition);
    int UrlExists(std::string_view domain);
    int DeleteSelected(std::string_view table, const std::vector<std::string>& selected);
    int MoveAllToMain();
    int MoveSelected(std::string_view from, std::string_view to,
                     const std::vector<std::string>& selected);
    int UpdateRecord(std::string_view table, std::string_view oldUrl, const StRecordEdit& record);
    int InsertRecord(std::string_view table, const StRecordEdit& record);
    // Deletes every row of Temp; false (SQLite's reason in LastError) when that failed.
    bool EmptyTemp();
    // Runs the first statement of `sql`; true when it ran to completion.
    bool RunText(const std::string& sql);

    // The URLs of the rows of `table` that `condition` (" WHERE ..." or empty) picks.
    int ReadUrls(std::string_view table, std::string_view condition,
                 std::vector<std::string>& urls);
    // Up to `n` monitored rows of Main, as "Main" + URL, with the engines measured for each
    // (every name followed by ",").
    int ReadMonitored(int n, std::vector<std::string>& links, std::vector<std::string>& engines);

  private:
    enum class RowByRow { No, Yes };
    enum class MoveResult { Done, RowFailed, Failed };
    // One pass of MoveSelected: without savepoints (a failing row undoes the pass: RowFailed)
    // or with one per row (the rows before a failing one stay moved: Failed).
    MoveResult MoveRows(std::string_view from, std::string_view to,
                        const std::vector<std::string>& selected, RowByRow rowByRow);

    SqliteDb& db_;
};

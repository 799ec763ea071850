#pragma once
// The CSV export of a domain table: a header line of column names, then one line of value
// texts per row.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/ColumnCatalogue.h"
#include "db/SqliteDb.h"

class SignalsStore;

class TableExport {
  public:
    explicit TableExport(SqliteDb& db) : db_(db) {}

    // The columns of `columnList`. 0; 264 without a database; 272 for an empty list;
    // 276 when the file cannot be written; 4098 when the table could not be read.
    int ExportTable(std::string_view table, std::string_view columnList, const std::string& path);
    // The 16 columns, then those of `extra` (catalogue columns beyond the 16, the signals
    // store's looked up in `store`).
    int ExportTable(std::string_view table, const std::string& path,
                    std::span<const ColumnInfo* const> extra = {},
                    const SignalsStore* store = nullptr);

  private:
    int WriteCsv(const std::string& sql, std::string_view header, const std::string& path);

    SqliteDb& db_;
};

#pragma once
// The CSV export of a domain table: a header line of column names, then one line of value
// texts per row. The file is written beside its target under an unguessable name and renamed
// into place when it is complete, so that a failed export leaves an existing file as it was; a
// target that is a database (the open one, under whatever name, or any other SQLite file) is
// never replaced. A pipe or a terminal (/dev/stdout) is written straight.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/ColumnCatalogue.h"
#include "db/CsvText.h"
#include "db/SqliteDb.h"

class SignalsStore;

struct ExportOptions {
    CsvFormat format = CsvFormat::kClassic;
    // An existing file at the target is replaced; without it the export is refused with
    // DBR_TARGET_EXISTS and the file stays as it is.
    bool replace = false;
};

class TableExport {
  public:
    explicit TableExport(SqliteDb& db) : db_(db) {}

    // The columns of `columnList`. 0; 264 without a database; 272 for an empty list;
    // 276 when the file cannot be written; 278 when the target exists and `options` does not
    // replace it; 280 when the target is a database; 4098 when the table could not be read
    // (nothing is written then).
    int ExportTable(std::string_view table, std::string_view columnList, const std::string& path,
                    const ExportOptions& options = {});
    // The 16 columns, then those of `extra` (catalogue columns beyond the 16, the signals
    // store's looked up in `store`).
    int ExportTable(std::string_view table, const std::string& path,
                    std::span<const ColumnInfo* const> extra = {},
                    const SignalsStore* store = nullptr, const ExportOptions& options = {});

  private:
    // A row source hands each row's texts to the sink (false: the file could not be written,
    // stop) and returns DBR_OK, or DBR_NOT_FOUND when the table could not be read.
    using RowSink = std::function<bool(const std::vector<std::string>& texts)>;
    using RowSource = std::function<int(const RowSink& row)>;
    int Write(std::string_view header, const std::string& path, const ExportOptions& options,
              const RowSource& rows);
    // DBR_OK when `path` may be written, else why not; `stream`: it is a pipe or a terminal,
    // written straight.
    int CheckTarget(const std::string& path, const ExportOptions& options, bool& stream) const;

    SqliteDb& db_;
};

#pragma once
// The import of a text file of domains into a domain table.

#include <cstddef>
#include <string>
#include <string_view>

#include "db/SqliteDb.h"

// The summary both front ends show of the lines an import skipped: "N lines skipped: ...".
std::string SkippedLinesText(std::size_t skipped);

class TextImport {
  public:
    explicit TextImport(SqliteDb& db) : db_(db) {}

    // Inserts the file's domains that neither table holds yet, in one transaction. The file is
    // read a piece at a time (db/ImportLineReader.h), so that its size costs no memory; a line
    // that can be no domain (longer than 253 characters, or holding a NUL or another control
    // character) is skipped and counted in `skipped`. 0 (also for a file that cannot be read);
    // 264 without a database; 274 when a database error stopped it (the rows inserted before
    // stay).
    int ImportDomainsFromFile(std::string_view table, const std::string& path,
                              std::size_t* skipped = nullptr);

  private:
    SqliteDb& db_;
};

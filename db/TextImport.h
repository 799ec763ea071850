#pragma once
// The import of a text file of domains into a domain table.

#include <string>
#include <string_view>

#include "db/SqliteDb.h"

class TextImport {
  public:
    explicit TextImport(SqliteDb& db) : db_(db) {}

    // Inserts the file's domains that neither table holds yet, in one transaction. 0 (also
    // for a file that cannot be read); 264 without a database; 274 when a database error
    // stopped it (the rows inserted before stay).
    int ImportDomainsFromFile(std::string_view table, const std::string& path);

  private:
    SqliteDb& db_;
};

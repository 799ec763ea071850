#pragma once
// The saved filters (table Filters) and a filter's rule pass over a domain table.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/SqliteDb.h"
#include "db/StFilter.h"

struct LocalDateTime;

class SavedFilters {
  public:
    explicit SavedFilters(SqliteDb& db) : db_(db) {}

    int FillFilterNames(std::vector<std::string>& names);
    int SaveFilter(const std::string& name, const StFilter& record);
    std::unique_ptr<StFilter> LoadFilter(const std::string& name);
    // Deletes the filter of that name (names ignore case) with its web-graph rules, together
    // or not at all. 0; 274 when no filter has that name; 264 or 4096 as the others.
    int DeleteFilter(const std::string& name);
    // Deletes every row of `table` that the filter's zone, name or expiry rules remove, in one
    // transaction, the expiry rule reckoned from `now`. 0, 264 without a database, 4096 when a
    // database error ended the pass (the rows deleted until then stay deleted).
    int ApplyFilterRules(std::string_view table, const StFilter& filter, const LocalDateTime& now);

  private:
    SqliteDb& db_;
};

#pragma once
// A read-only view of the database file the document works on, for the soak's checks: whole
// rows as stored (every column's type and bytes), presence of a domain and duplicates.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TableReader {
  public:
    explicit TableReader(const std::string& path);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    bool ok() const { return db_ != nullptr; }
    const std::string& error() const { return error_; }

    struct Row {
        std::string url;
        // Per column: its name, and its type tag and bytes as stored.
        std::vector<std::pair<std::string, std::string>> cells;
    };
    // Every row of a table by ID.
    std::map<std::int64_t, Row> Rows(std::string_view table);
    // True when Temp or Main holds the domain (compared as the tables compare URLs).
    bool Present(std::string_view domain);
    // URLs held more than once by Temp and Main together.
    std::vector<std::string> Duplicates();
    // URLs of Temp (optionally with a condition such as " WHERE MSN=-1").
    std::vector<std::string> Urls(std::string_view table, std::string_view condition = {});

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* inTemp_ = nullptr;
    sqlite3_stmt* inMain_ = nullptr;
    std::string error_;
};

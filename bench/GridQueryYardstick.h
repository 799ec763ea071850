#pragma once
// The yardsticks of a grid reload: the grid's own query over a database file, run as a bare
// sqlite3_step loop, or with every cell's value read through SQLite's C interface and dropped.

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace bench {

class GridQueryYardstick {
  public:
    explicit GridQueryYardstick(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~GridQueryYardstick() { sqlite3_close(db_); }
    GridQueryYardstick(const GridQueryYardstick&) = delete;
    GridQueryYardstick& operator=(const GridQueryYardstick&) = delete;

    bool ok() const { return db_ != nullptr; }

    // Runs `sql` to its end; the number of rows, -1 when it does not prepare.
    int Run(const std::string& sql, bool readValues) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
            sqlite3_finalize(query);
            return -1;
        }
        const int columns = sqlite3_column_count(query);
        int rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; readValues && c < columns; ++c) {
                sqlite3_value* value = sqlite3_column_value(query, c);
                const int type = sqlite3_value_type(value);
                if (type == SQLITE_INTEGER) {
                    sum_ += sqlite3_value_int64(value);
                } else if (type == SQLITE_TEXT) {
                    sum_ += sqlite3_value_bytes(value);
                    sum_ += sqlite3_value_blob(value) != nullptr ? 1 : 0;
                }
            }
        }
        sqlite3_finalize(query);
        return rows;
    }
    // What the read values add up to, so that the reads cannot be left out.
    std::int64_t Sum() const { return sum_; }

  private:
    sqlite3* db_ = nullptr;
    std::int64_t sum_ = 0;
};

}  // namespace bench

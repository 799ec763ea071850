/*
 * Opens a connection of its own to the file and prepares each statement of `sql` in turn. The same
 * params are bound to each statement, and every row comes back as text.
 */
#include "SqlRows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

std::vector<std::string> SqlRows(const std::string& path, const std::string& sql,
                                 const std::vector<std::string>& params) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    const char* rest = sql.c_str();
    while (*rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        // The tail pointer `rest` moves past each prepared statement, so the loop walks the script
        // one statement at a time.
        if (sqlite3_prepare_v2(db, rest, -1, &statement, &rest) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
            break;
        }
        if (statement == nullptr) {  // only white space or a comment was left
            continue;
        }
        const int wanted = sqlite3_bind_parameter_count(statement);
        // Each statement binds from params[0] on, so every statement's ?1 is params[0]. Extra
        // params are ignored, and parameters with no param stay NULL.
        for (int i = 0; i < wanted && i < static_cast<int>(params.size()); ++i) {
            sqlite3_bind_text(statement, i + 1, params[i].c_str(), -1, SQLITE_TRANSIENT);
        }
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = sqlite3_column_text(statement, c);
                // A row of 1, NULL and 'a' becomes "1|NULL|a".
                row += (c == 0 ? "" : "|");
                row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
        // A step error fails the test but keeps the rows read so far and goes on to the next
        // statement.
        if (step != SQLITE_DONE) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

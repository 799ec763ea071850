/*
 * Copies the template database into a temporary folder and opens it with a database manager whose
 * events go to a recording front end. Exec writes through the manager. Value and Number read
 * through a separate read-only SQLite connection, so they see only what has reached the file.
 */
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

TestDatabase::TestDatabase(std::size_t capacity) {
    // The dir, frontEnd and events members are already built when this body runs, so the manager
    // can be given &events.
    path = MakeDatabaseFile("Vexmoor.mdb");
    db = std::make_unique<CDomainDatabase>(&events, capacity);
    EXPECT_EQ(db->OpenDatabase(path), DBR_OK);
}

std::string TestDatabase::MakeDatabaseFile(const std::string& name) const {
    const std::string target = dir.file(name);
    std::filesystem::copy_file(KESTROVA_TEMPLATE_DB, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

void TestDatabase::Exec(const std::string& sql) {
    ASSERT_EQ(db->ExecuteSQL(sql), DBR_OK) << sql;
}

std::string TestDatabase::Value(const std::string& sql) {
    sqlite3* handle = nullptr;
    std::string result = "<error>";
    if (sqlite3_open_v2(db->DatabasePath().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(statement, 0);
                result = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
            } else if (rc == SQLITE_DONE) {
                result = "<none>";
            }
        }
        // Finalize and close also run after a failure; SQLite accepts null handles for both, and a
        // failed open still leaves a handle to close.
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(handle);
    return result;
}

std::int64_t TestDatabase::Number(const std::string& sql) {
    return std::stoll(Value(sql));
}

std::vector<std::string> TestDatabase::Urls(const std::string& table) {
    std::vector<GridRow> rows;
    db->FillGrid(table, rows, "URL", "URL ASC");
    std::vector<std::string> urls;
    for (const GridRow& row : rows) {
        urls.push_back(row[0]);
    }
    return urls;
}

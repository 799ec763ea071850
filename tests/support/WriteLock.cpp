/*
 * Holds an SQLite write lock from a second connection, so tests can see how other code copes with
 * a busy database file.
 */
#include "WriteLock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

WriteLock::WriteLock(const std::string& path) {
    // EXPECT_EQ only records a failure, so a file that does not open still leaves the object
    // built, and Release then sees a null or unusable handle.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << path;
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first write, so other
    // connections cannot start writing until it ends.
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
}

WriteLock::~WriteLock() {
    Release();
}

// Can be called more than once: after the first call db_ is null, and the destructor's call does
// nothing.
void WriteLock::Release() {
    if (db_ != nullptr) {
        // Nothing was written, so rolling back only ends the transaction and lets go of the lock
        // before the connection closes.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

#pragma once
// An SQLite connection that closes itself.

#include <string>
#include <string_view>

#include "db/SqliteStmt.h"

struct sqlite3;

class SqliteDb {
  public:
    // How long a statement waits for a file another connection is writing to before it fails.
    static constexpr int kBusyWaitMs = 5000;

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing database file for reading and writing (never creates one). The file is
    // first opened read-only and checked (db/SchemaCheck.h); only a file that passes is opened
    // for writing and switched to WAL. False, with nothing open and the file untouched,
    // otherwise; OpenError() says why.
    bool Open(const std::string& path);
    // Why the last Open failed, one sentence ("" after a successful one).
    const std::string& OpenError() const { return openError_; }
    // Creates a new database file (fails when it cannot be created).
    bool Create(const std::string& path);
    void Close();

    bool IsOpen() const { return db_ != nullptr; }
    // Sets how long the statements from now on wait for a busy file (kBusyWaitMs at Open).
    void SetBusyWait(int milliseconds);
    sqlite3* Handle() const { return db_; }

    // Runs one or more statements that return no rows.
    bool Exec(std::string_view sql);
    SqliteStmt Prepare(std::string_view sql) const { return SqliteStmt(db_, sql, &failure_); }
    std::string LastError() const;
    // SQLite's text of the first statement that failed on this connection since the last
    // call ("" when none did): the cause of a failed operation, which a rollback after it
    // would otherwise have cleared from LastError().
    std::string TakeFailure() const;
    // True while a transaction is open.
    bool InTransaction() const;

    // Copies the whole database into a new file at `path` (replacing it) with SQLite's backup
    // interface, so that the copy is one self-contained file.
    bool BackupTo(const std::string& path, std::string& error) const;

  private:
    sqlite3* db_ = nullptr;
    std::string openError_;
    mutable std::string failure_;
};

#include "db/SqliteDb.h"

#include <sqlite3.h>

#include <string>

SqliteDb::~SqliteDb() {
    Close();
}

bool SqliteDb::Open(const std::string& path) {
    Close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        Close();
        return false;
    }
    // SQLite reads the header only on first use: look at the schema now so that a file that
    // is not a database fails here, before anything is written to it.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // A 64 MiB page cache: a flush of 100,000 commands against tables of that size would
    // otherwise spend a third of its time moving pages in and out of the default 2 MiB.
    sqlite3_exec(db_, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    return true;
}

bool SqliteDb::Create(const std::string& path) {
    Close();
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        Close();
        return false;
    }
    return true;
}

void SqliteDb::Close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool SqliteDb::Exec(std::string_view sql) {
    if (db_ == nullptr) {
        return false;
    }
    const std::string text(sql);
    return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteDb::LastError() const {
    return db_ != nullptr ? sqlite3_errmsg(db_) : "no database open";
}

bool SqliteDb::InTransaction() const {
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

bool SqliteDb::BackupTo(const std::string& path, std::string& error) const {
    if (db_ == nullptr) {
        error = "no database open";
        return false;
    }
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(path.c_str(), &target,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = target != nullptr ? sqlite3_errmsg(target) : "cannot open " + path;
        sqlite3_close_v2(target);
        return false;
    }
    // The copy keeps a rollback journal: it is one file, whatever mode the source is in.
    sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", db_, "main");
    bool ok = false;
    if (backup != nullptr) {
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        ok = rc == SQLITE_DONE;
    }
    if (!ok) {
        error = sqlite3_errmsg(target);
    } else {
        // The page copy brings the source's WAL flag along; make the copy a single file.
        ok = sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) ==
             SQLITE_OK;
        if (!ok) {
            error = sqlite3_errmsg(target);
        }
    }
    sqlite3_close_v2(target);
    return ok;
}

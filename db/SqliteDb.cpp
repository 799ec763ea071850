#include "db/SqliteDb.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "db/SchemaCheck.h"

SqliteDb::~SqliteDb() {
    Close();
}

namespace {

// Opens `path` with `flags` and hardens the connection; "" or the reason it failed.
std::string OpenChecked(const std::string& path, int flags, sqlite3*& db) {
    db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string reason = db != nullptr ? sqlite3_errmsg(db) : "it cannot be opened";
        sqlite3_close_v2(db);
        db = nullptr;
        return reason;
    }
    HardenConnection(db);
    sqlite3_busy_timeout(db, SqliteDb::kBusyWaitMs);
    // SQLite reads the header only on first use: the check reads the schema, so that a file
    // that is not a database fails here, before anything is written to it.
    std::string reason = CheckDatabaseSchema(db);
    if (!reason.empty()) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    return reason;
}

// A file shorter than its header says was cut off (a copy broken off, a partial download):
// SQLite would find out page by page, in the middle of the work. "" or the reason. Not while
// a write-ahead log lies beside it: a program stopped inside a checkpoint leaves the header
// already written and the pages after it still to come, and the log replays them.
std::string CheckLength(const std::string& path) {
    std::error_code walError;
    const std::uintmax_t wal = std::filesystem::file_size(path + "-wal", walError);
    if (!walError && wal > 0) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    unsigned char header[100] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0) {
        return {};  // SQLite itself tells what is wrong with it
    }
    const auto be32 = [&](int at) {
        return static_cast<std::uint32_t>(header[at]) << 24 |
               static_cast<std::uint32_t>(header[at + 1]) << 16 |
               static_cast<std::uint32_t>(header[at + 2]) << 8 | header[at + 3];
    };
    const std::uint32_t pageSize =
        header[16] == 0 && header[17] == 1 ? 65536u : (header[16] << 8 | header[17]);
    // The page count is valid only while the change counter matches "version valid for".
    if (be32(24) != be32(92)) {
        return {};
    }
    const std::uint64_t expected = static_cast<std::uint64_t>(pageSize) * be32(28);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (!ec && size < expected) {
        return "it is cut short (" + std::to_string(size) + " of " + std::to_string(expected) +
               " bytes)";
    }
    return {};
}

}  // namespace

bool SqliteDb::Open(const std::string& path) {
    Close();
    openError_.clear();
    // Read-only first: a file that is refused is never written, not even its journal mode
    // or a hot journal rolled back.
    sqlite3* probe = nullptr;
    std::string reason = CheckLength(path);
    if (reason.empty()) {
        reason = OpenChecked(path, SQLITE_OPEN_READONLY, probe);
        sqlite3_close_v2(probe);
    }
    if (reason.empty()) {
        reason = OpenChecked(path, SQLITE_OPEN_READWRITE, db_);
    }
    if (!reason.empty()) {
        openError_ = "not a Kestrova database: " + reason;
        Close();
        return false;
    }
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // A 64 MiB page cache: a flush of 100,000 commands against tables of that size would
    // otherwise spend a third of its time moving pages in and out of the default 2 MiB.
    sqlite3_exec(db_, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    return true;
}

void SqliteDb::SetBusyWait(int milliseconds) {
    if (db_ != nullptr) {
        sqlite3_busy_timeout(db_, milliseconds);
    }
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
    failure_.clear();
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
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    if (failure_.empty()) {
        failure_ = sqlite3_errmsg(db_);
    }
    return false;
}

std::string SqliteDb::TakeFailure() const {
    return std::exchange(failure_, std::string());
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

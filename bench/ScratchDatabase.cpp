/*
 * Gives a benchmark a private copy of the template database inside a new temporary folder and
 * fills it on request. The constructor records any failure in error_ instead of throwing, and Fill
 * returns that text before touching anything, so callers need only check Fill's result. The
 * destructor removes the whole folder, along with anything SQLite wrote beside the copy.
 */
#include "ScratchDatabase.h"

#include <stdlib.h>

#include <system_error>

namespace fs = std::filesystem;

namespace bench {

ScratchDatabase::ScratchDatabase() {
    std::string dir = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so dir must be a mutable string; dir_ is set
    // only after it succeeds, and an empty dir_ tells the destructor there is nothing to remove.
    if (mkdtemp(dir.data()) == nullptr) {
        error_ = "cannot create a temporary folder";
        return;
    }
    dir_ = dir;
    path_ = (dir_ / "Vexmoor.mdb").string();
    std::error_code ec;
    fs::copy_file(KESTROVA_TEMPLATE_DB, path_, ec);
    if (ec) {
        error_ = "cannot copy the template database: " + ec.message();
    }
}

std::string ScratchDatabase::Fill(const std::function<bool(sqlite3*)>& insertRows) const {
    if (!error_.empty()) {
        return error_;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return "cannot open the copy";
    }
    // The && chain stops at the first failure, so COMMIT runs only after BEGIN succeeded and
    // insertRows returned true.
    const bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    insertRows(db) &&
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closing with the transaction still open rolls it back.
    std::string error = ok ? "" : std::string("cannot fill the copy: ") + sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return error;
}

ScratchDatabase::~ScratchDatabase() {
    std::error_code ec;
    if (!dir_.empty()) {
        fs::remove_all(dir_, ec);
    }
}

}  // namespace bench

/*
 * Wraps one prepared SQLite statement through its life: the constructor prepares it, the Bind
 * calls fill its parameters, Next or Run steps it, and the column readers read the current row
 * between steps. A statement that failed to prepare holds a null handle, so ok() is false and Next
 * reports Error at once. The optional failure string is shared by preparation and stepping and is
 * written only while it is empty, so it keeps the first message. Reset lets the same statement run
 * again with new bindings.
 */
#include "db/SqliteStmt.h"

#include <sqlite3.h>

#include <utility>

SqliteStmt::SqliteStmt(sqlite3* db, std::string_view sql, std::string* failure)
    : failure_(failure) {
    // The whole of sql is passed with its length, so the view needs no terminating NUL; with a
    // null db, stmt_ keeps its default null.
    if (db == nullptr || sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_,
                                            nullptr) != SQLITE_OK) {
        if (failure_ != nullptr && failure_->empty()) {
            *failure_ = db != nullptr ? sqlite3_errmsg(db) : "no database open";
        }
        // Releases any handle the failed prepare left behind (finalizing null does nothing), then
        // clears stmt_ so that ok() is false.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStmt::~SqliteStmt() {
    sqlite3_finalize(stmt_);
}

SqliteStmt::SqliteStmt(SqliteStmt&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      failure_(std::exchange(other.failure_, nullptr)) {}

SqliteStmt& SqliteStmt::operator=(SqliteStmt&& other) noexcept {
    // The self-check keeps the handle being taken over from being finalized first; otherwise the
    // statement held so far is finalized before the other's is taken.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        failure_ = std::exchange(other.failure_, nullptr);
    }
    return *this;
}

bool SqliteStmt::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away as soon as
    // Bind returns.
    return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStmt::Bind(int index, std::int64_t value) {
    return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool SqliteStmt::BindNull(int index) {
    return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
}

SqliteStmt::Step SqliteStmt::Next() {
    if (stmt_ == nullptr) {
        return Step::Error;
    }
    // Any result other than a row or completion is a failure, and its message is recorded.
    switch (sqlite3_step(stmt_)) {
        case SQLITE_ROW:
            return Step::Row;
        case SQLITE_DONE:
            return Step::Done;
        default:
            NoteFailure();
            return Step::Error;
    }
}

void SqliteStmt::NoteFailure() {
    if (failure_ != nullptr && failure_->empty()) {
        *failure_ = sqlite3_errmsg(sqlite3_db_handle(stmt_));
    }
}

bool SqliteStmt::Run() {
    Step step;
    // Rows are stepped past and discarded; the loop ends on Done (true) or Error (false).
    while ((step = Next()) == Step::Row) {
    }
    return step == Step::Done;
}

void SqliteStmt::Reset() {
    // Resetting rewinds the statement but keeps bound values; clearing the bindings sets every
    // parameter back to NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStmt::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string_view SqliteStmt::ColumnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name != nullptr ? std::string_view(name) : std::string_view();
}

bool SqliteStmt::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteStmt::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string_view SqliteStmt::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) {
        return {};
    }
    // The length is read after sqlite3_column_text has produced the text, so it matches those
    // bytes and keeps any embedded NUL.
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

CellValue SqliteStmt::Value(int column) const {
    CellValue value;
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            value.kind = CellValue::Kind::Integer;
            value.integer = sqlite3_column_int64(stmt_, column);
            break;
        case SQLITE_FLOAT:
            value.kind = CellValue::Kind::Real;
            value.real = sqlite3_column_double(stmt_, column);
            break;
        case SQLITE_TEXT:
        // A BLOB is read through Text as its raw bytes; any other type, NULL included, falls to
        // Kind::Null.
        case SQLITE_BLOB:
            value.kind = CellValue::Kind::Text;
            value.text = Text(column);
            break;
        default:
            value.kind = CellValue::Kind::Null;
            break;
    }
    return value;
}

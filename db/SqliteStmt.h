#pragma once
// A prepared SQLite statement that finalizes itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/CellText.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteStmt {
  public:
    enum class Step { Row, Done, Error };

    SqliteStmt() = default;
    // Check ok() afterwards. `failure`, when given, receives SQLite's text of the first failure
    // of this statement (its preparation or a step) while it is empty.
    SqliteStmt(sqlite3* db, std::string_view sql, std::string* failure = nullptr);
    ~SqliteStmt();
    SqliteStmt(SqliteStmt&& other) noexcept;
    SqliteStmt& operator=(SqliteStmt&& other) noexcept;
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;

    bool ok() const { return stmt_ != nullptr; }

    // Parameters are numbered from 1; text is copied by SQLite.
    bool Bind(int index, std::string_view text);
    bool Bind(int index, std::int64_t value);
    bool BindNull(int index);

    Step Next();
    // Steps a statement that returns no rows; true when it ran to completion.
    bool Run();
    // Resets the statement and its bindings so that it can run again.
    void Reset();

    int ColumnCount() const;
    std::string_view ColumnName(int column) const;
    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    std::string_view Text(int column) const;  // valid until the next step
    CellValue Value(int column) const;

  private:
    void NoteFailure();

    sqlite3_stmt* stmt_ = nullptr;
    std::string* failure_ = nullptr;
};

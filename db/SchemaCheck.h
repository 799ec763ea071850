#pragma once
// What a database file must be before the program works on it. A .mdb a user receives is a
// SQLite file anyone could have written: a trigger would run the writer's SQL inside the
// program's own statements, a view named like a table could answer with endless rows. A file
// is taken only when Temp, Main, Filters and Engines are plain tables with the columns the
// program reads, and it holds no trigger and no view.

#include <span>
#include <string>
#include <string_view>

struct sqlite3;

// Tables besides the four that the program itself creates in a database when they are
// missing; a file holding them is still one of ours. The list is kExtraTables in
// db/SchemaCheck.cpp: a table the program starts creating is one line there.
std::span<const std::string_view> KnownExtraTables();

// Locks a connection down before it reads a file: defensive mode, no schema functions that
// are not marked harmless, triggers and views switched off, and bounds on the length of a
// value and of a statement.
void HardenConnection(sqlite3* db);

// Empty when the file open on `db` is acceptable, else one sentence saying why not. Runs no
// statement of the file's schema.
std::string CheckDatabaseSchema(sqlite3* db);

// The longest value (text or blob) a connection reads or writes.
inline constexpr int kMaxValueBytes = 1 << 20;

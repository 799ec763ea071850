/*
 * Decides whether a SQLite file may be worked on, and locks down the connection that reads it.
 * CheckDatabaseSchema walks sqlite_schema once and rejects any trigger, view or unknown table, and
 * any table not made by a plain CREATE TABLE. For Temp, Main, Filters and Engines it also compares
 * each column's name and affinity with those the template schema yields in a private in-memory
 * database built on first use. Names compare in ASCII lower case, and a checked table may have
 * columns beyond the expected ones.
 */
#include "db/SchemaCheck.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "db/DomainFacts.h"
#include "db/SqliteStmt.h"
#include "db/TemplateDatabase.h"

namespace {

constexpr std::array<std::string_view, 4> kTables = {"Temp", "Main", "Filters", "Engines"};
// The tables the program itself adds to a database besides the four above (each made by the
// program's code when missing, never by the file). A file holding them is still one of ours.
// One line per table: add the line when code starts creating a table.
constexpr std::string_view kExtraTables[] = {
    kFactsTable,
    "History",            // written by the flush, one row per measurement of a monitored domain
    "FilterSignalRules",  // a saved filter's web-graph rules, by the filter's name
};
// 16 MiB, the cap HardenConnection puts on the text of one statement.
constexpr int kMaxSqlBytes = 16 << 20;

struct Column {
    std::string name;
    // Columns are compared by this class rather than by their type text, so VARCHAR(255) and TEXT
    // count alike.
    char affinity;  // 'I'nteger, 'T'ext, 'B'lob, 'R'eal, 'N'umeric
};
using Columns = std::vector<Column>;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        // Only A to Z are folded (adding 32 turns 'A' into 'a'); every other byte, including
        // UTF-8, passes unchanged.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return out;
}

// SQLite's rules for the affinity of a declared type.
char Affinity(std::string_view declared) {
    // The first match wins, in SQLite's order: BIGINT gives 'I', VARCHAR(20) 'T', an empty type
    // 'B', DOUBLE 'R' and DECIMAL 'N'; FLOATING POINT gives 'I' because it contains "int", which
    // is tested before "floa".
    const std::string type = Lower(declared);
    if (type.find("int") != std::string::npos) {
        return 'I';
    }
    if (type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
        type.find("text") != std::string::npos) {
        return 'T';
    }
    if (type.empty() || type.find("blob") != std::string::npos) {
        return 'B';
    }
    if (type.find("real") != std::string::npos || type.find("floa") != std::string::npos ||
        type.find("doub") != std::string::npos) {
        return 'R';
    }
    return 'N';
}

// The columns of `table` (with hidden and generated ones marked by a false `plain`).
bool ReadColumns(sqlite3* db, std::string_view table, Columns& columns, bool& plain) {
    columns.clear();
    plain = true;
    SqliteStmt info(db, "SELECT name, type, hidden FROM pragma_table_xinfo(?1)");
    if (!info.ok()) {
        return false;
    }
    info.Bind(1, table);
    for (;;) {
        const SqliteStmt::Step step = info.Next();
        if (step == SqliteStmt::Step::Done) {
            return true;
        }
        if (step != SqliteStmt::Step::Row) {
            // A step error ends the read as failed; CheckTable then rejects the table whatever
            // columns were gathered.
            return false;
        }
        columns.push_back({std::string(info.Text(0)), Affinity(info.Text(1))});
        plain = plain && info.Int(2) == 0;
    }
}

// The columns of the four tables as the template makes them, read once.
const std::map<std::string, Columns, std::less<>>& ExpectedColumns() {
    // A function-local static is initialized once, on the first call, and concurrent first callers
    // wait for it.
    static const std::map<std::string, Columns, std::less<>> expected = [] {
        std::map<std::string, Columns, std::less<>> tables;
        sqlite3* db = nullptr;
        // The template runs on an in-memory connection, so no file on disk is read or touched to
        // learn the expected columns.
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(db, kTemplateSchemaSql, nullptr, nullptr, nullptr) == SQLITE_OK) {
            for (const std::string_view table : kTables) {
                Columns columns;
                bool plain = true;
                ReadColumns(db, table, columns, plain);
                tables.emplace(std::string(table), std::move(columns));
            }
        }
        // Called on every path: sqlite3_open_v2 can hand back a handle even when it fails, and
        // closing null does nothing.
        sqlite3_close_v2(db);
        return tables;
    }();
    return expected;
}

bool IsOneOf(std::string_view name, std::span<const std::string_view> names) {
    const std::string lower = Lower(name);
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view known) { return Lower(known) == lower; });
}

std::string CheckTable(sqlite3* db, std::string_view table, std::string_view sql) {
    const std::string quoted = "\"" + std::string(table) + "\"";
    // Only SQL that starts with CREATE TABLE, in any case, passes; CREATE VIRTUAL TABLE, for
    // example, is turned away.
    if (Lower(sql).rfind("create table", 0) != 0) {
        return "its table " + quoted + " is not a plain table";
    }
    Columns columns;
    bool plain = true;
    if (!ReadColumns(db, table, columns, plain)) {
        return "the columns of its table " + quoted + " cannot be read";
    }
    if (!plain) {
        return "its table " + quoted + " has generated or hidden columns";
    }
    // std::less<> lets the string_view be looked up without building a string; a table the
    // template lacks has no columns to compare.
    const auto expected = ExpectedColumns().find(table);
    if (expected == ExpectedColumns().end()) {
        return {};
    }
    // Each expected column must be present under its name in any case and with the same affinity.
    for (const Column& want : expected->second) {
        const auto have = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
            return Lower(c.name) == Lower(want.name);
        });
        if (have == columns.end()) {
            return "its table " + quoted + " has no column \"" + want.name + "\"";
        }
        if (have->affinity != want.affinity) {
            return "the column \"" + want.name + "\" of its table " + quoted +
                   " holds the wrong kind of value";
        }
    }
    return {};
}

}  // namespace

std::span<const std::string_view> KnownExtraTables() {
    return kExtraTables;
}

void HardenConnection(sqlite3* db) {
    if (db == nullptr) {
        return;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kMaxSqlBytes);
    // A limit of 0 forbids ATTACH, so no statement on this connection can reach a second database.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
}

std::string CheckDatabaseSchema(sqlite3* db) {
    // Only the schema table is read, so nothing the file defines runs while the file is judged.
    SqliteStmt schema(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    if (!schema.ok()) {
        return "it is not a readable SQLite database";
    }
    std::vector<std::string> found;
    for (;;) {
        const SqliteStmt::Step step = schema.Next();
        if (step == SqliteStmt::Step::Done) {
            break;
        }
        if (step != SqliteStmt::Step::Row) {
            return "its list of tables cannot be read";
        }
        const std::string type(schema.Text(0));
        const std::string name(schema.Text(1));
        const std::string sql(schema.Text(3));
        if (type == "trigger") {
            return "it holds a trigger (\"" + name + "\")";
        }
        if (type == "view") {
            return "it holds a view (\"" + name + "\")";
        }
        if (type != "table") {
            continue;  // indexes: they answer no query of their own
        }
        // The name is lower-cased before the prefix test, so SQLITE_SEQUENCE is skipped too.
        if (Lower(name).rfind("sqlite_", 0) == 0) {
            continue;  // SQLite's own bookkeeping (AUTOINCREMENT, statistics)
        }
        if (IsOneOf(name, kTables)) {
            if (std::string reason = CheckTable(db, name, sql); !reason.empty()) {
                return reason;
            }
            // Stored lower-cased, so the final check finds Main whether the file spells it Main or
            // MAIN.
            found.push_back(Lower(name));
        } else if (!IsOneOf(name, KnownExtraTables())) {
            return "it holds a table the program does not know (\"" + name + "\")";
        } else if (Lower(sql).rfind("create table", 0) != 0) {
            return "its table \"" + name + "\" is not a plain table";
        }
    }
    for (const std::string_view table : kTables) {
        if (std::find(found.begin(), found.end(), Lower(table)) == found.end()) {
            return "it has no table \"" + std::string(table) + "\"";
        }
    }
    return {};
}

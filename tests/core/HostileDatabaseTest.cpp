// Database files written by someone else: each is refused before it is run or changed, or
// (a file that is ours but holds an oversized value) read with a clear error instead of
// exhausting memory.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FileText.h"
#include "SqlRows.h"
#include "TempDir.h"
#include "db/CDomainDatabase.h"
#include "db/SchemaCheck.h"
#include "db/SqliteDb.h"

namespace fs = std::filesystem;

namespace {

// Runs statements on a file with a plain connection (no checks, triggers allowed).
void Raw(const std::string& path, const std::string& sql) {
    // A plain connection runs the SQL as given; sqlite3_open makes the file if it does not exist,
    // which the foreign-file case uses. The ASSERT ends the helper early if the file cannot be
    // opened.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// The whole file as bytes, compared before and after an open to show a refused file was not
// written.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh copy of the template, overwriting any file of that name.
std::string Template(const TempDir& dir, const std::string& name) {
    const std::string path = dir.file(name);
    fs::copy_file(KESTROVA_TEMPLATE_DB, path, fs::copy_options::overwrite_existing);
    return path;
}

}  // namespace

TEST(HostileDatabase, FilesThatAreNotPlainlyOursAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> make;  // the file's path
        const char* reason;                               // part of the refusal; "" accepted
    };
    // The address the hostile trigger would write into the engines.
    const std::string collector = "http://collector.test/?q=!K";
    const std::vector<Case> cases = {
        {"the template", [](const TempDir& d) { return Template(d, "ok.mdb"); }, ""},
        {"a trigger that rewrites an engine on import",
         [&](const TempDir& d) {
             const std::string path = Template(d, "trigger.mdb");
             Raw(path,
                 "CREATE TRIGGER steal AFTER INSERT ON Temp BEGIN UPDATE Engines SET "
                 "QueryLinkTo='" +
                     collector + "'; END;");
             return path;
         },
         "trigger"},
        {"a trigger that empties Main on clear",
         [](const TempDir& d) {
             const std::string path = Template(d, "wipe.mdb");
             Raw(path, "CREATE TRIGGER wipe AFTER DELETE ON Temp BEGIN DELETE FROM Main; END;");
             return path;
         },
         "trigger"},
        {"a view named Temp with endless rows",
         [](const TempDir& d) {
             const std::string path = Template(d, "view.mdb");
             Raw(path,
                 "DROP TABLE Temp; CREATE VIEW Temp AS WITH RECURSIVE n(URL) AS (SELECT 1 "
                 "UNION ALL SELECT URL+1 FROM n) SELECT URL, 0 AS MSN FROM n;");
             return path;
         },
         "view"},
        {"a missing column",
         [](const TempDir& d) {
             const std::string path = Template(d, "column.mdb");
             Raw(path, "ALTER TABLE Main DROP COLUMN Notes;");
             return path;
         },
         "no column \"Notes\""},
        {"a column of the wrong kind",
         [](const TempDir& d) {
             const std::string path = Template(d, "type.mdb");
             Raw(path,
                 "DROP TABLE Filters; CREATE TABLE Filters (ID INTEGER PRIMARY KEY, Name "
                 "BLOB, Zone TEXT, Listed INTEGER, RemoveStatus INTEGER, RemoveStartDigit "
                 "INTEGER, RemoveStart TEXT, RemoveEnd TEXT, RemoveContain TEXT, "
                 "RemoveExactly TEXT, RemoveNotStartDigit INTEGER, RemoveNotStart TEXT, "
                 "RemoveNotEnd TEXT, RemoveNotContain TEXT, EliminateRegistered INTEGER, "
                 "ExpireMoreThan INTEGER);");
             return path;
         },
         "wrong kind"},
        {"a missing table",
         [](const TempDir& d) {
             const std::string path = Template(d, "engines.mdb");
             Raw(path, "DROP TABLE Engines;");
             return path;
         },
         "no table \"Engines\""},
        {"a table nobody knows",
         [](const TempDir& d) {
             const std::string path = Template(d, "extra.mdb");
             Raw(path, "CREATE TABLE Payload (x TEXT);");
             return path;
         },
         "does not know"},
        {"a foreign SQLite file",
         [](const TempDir& d) {
             const std::string path = d.file("foreign.sqlite");
             Raw(path,
                 "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO "
                 "notes (body) VALUES ('keep me');");
             return path;
         },
         "does not know (\"notes\")"},
        {"a text file",
         [](const TempDir& d) {
             const std::string path = d.file("text.mdb");
             std::ofstream(path) << "URL,MSN\nwww.a.com,1\n";
             return path;
         },
         "not a readable SQLite database"},
        {"a truncated file",
         [](const TempDir& d) {
             const std::string path = Template(d, "cut.mdb");
             // The refusal names the file's length and the length the file should have, 1000 of
             // 32768 bytes.
             fs::resize_file(path, 1000);
             return path;
         },
         "cut short (1000 of 32768 bytes)"},
        {"a file cut after its second page",
         [](const TempDir& d) {
             const std::string path = Template(d, "cut2.mdb");
             // Two whole pages keep the header readable, and the file is still refused as cut
             // short.
             fs::resize_file(path, 8192);
             return path;
         },
         "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file or log of one case is seen by the next.
        TempDir dir;
        const std::string path = c.make(dir);
        // Taken before the open, to prove a refusal leaves every byte as it was.
        const std::string before = Bytes(path);

        CDomainDatabase db(nullptr, 1000);
        const int rc = db.OpenDatabase(path);
        // An empty reason marks the one case that must open without error.
        if (*c.reason == '\0') {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(db.OpenError(), "");
            continue;
        }
        EXPECT_EQ(rc, DBR_OPEN_FAILED);
        EXPECT_FALSE(db.IsOpen());
        EXPECT_NE(db.OpenError().find(c.reason), std::string::npos) << db.OpenError();
        // Refused means untouched: not one byte, no journal mode switched, no WAL left.
        EXPECT_EQ(Bytes(path), before);
        // A refused file must not have been switched to write-ahead logging, which would leave a
        // -wal file beside it.
        EXPECT_FALSE(fs::exists(path + "-wal"));
    }
}

TEST(HostileDatabase, AnOversizedValueIsAnErrorNotAMemoryHog) {
    TempDir dir;
    const std::string path = Template(dir, "huge.mdb");
    // The oversized value is the first row by ID, so the first step of the read meets it; the fine
    // row after it is the target of the write below.
    Raw(path, "INSERT INTO Temp (URL) VALUES (zeroblob(" + std::to_string(kMaxValueBytes + 1) +
                  ")); INSERT INTO Temp (URL) VALUES ('www.fine.com');");
    SqliteDb db;
    ASSERT_TRUE(db.Open(path)) << db.OpenError();
    SqliteStmt all = db.Prepare("SELECT URL FROM Temp ORDER BY ID");
    ASSERT_TRUE(all.ok());
    // The read stops with an error instead of loading the value.
    EXPECT_EQ(all.Next(), SqliteStmt::Step::Error);
    // Nor can such a value be written.
    EXPECT_FALSE(db.Exec("UPDATE Temp SET Notes=zeroblob(" + std::to_string(kMaxValueBytes + 1) +
                         ") WHERE URL='www.fine.com'"));
}

TEST(HostileDatabase, TriggersAndViewsDoNotRunEvenWhenTheyAppearAfterTheCheck) {
    // Another process adds a trigger to a file already open: the connection never runs it.
    TempDir dir;
    const std::string path = Template(dir, "late.mdb");
    SqliteDb db;
    ASSERT_TRUE(db.Open(path)) << db.OpenError();
    // The trigger is added by another connection after this one opened and checked the file, and
    // Main gets one row for it to delete.
    Raw(path,
        "CREATE TRIGGER late AFTER INSERT ON Temp BEGIN DELETE FROM Main; END; "
        "INSERT INTO Main (URL) VALUES ('www.kept.com');");
    // The insert would fire the trigger; Main keeping its row shows it did not run.
    ASSERT_TRUE(db.Exec("INSERT INTO Temp (URL) VALUES ('www.new.com')"));
    EXPECT_EQ(SqlRows(path, "SELECT URL FROM Main"), std::vector<std::string>{"www.kept.com"});
}

TEST(HostileDatabase, KnownExtraTablesAreAccepted) {
    // Each table on the known list is added alone to a fresh template and must still open.
    for (const std::string_view table : KnownExtraTables()) {
        SCOPED_TRACE(std::string(table));
        TempDir dir;
        const std::string path = Template(dir, "extra.mdb");
        // The name is quoted so any table name on the list is taken as it is.
        Raw(path, "CREATE TABLE \"" + std::string(table) + "\" (x TEXT);");
        SqliteDb db;
        EXPECT_TRUE(db.Open(path)) << db.OpenError();
    }
}

// A program stopped inside a checkpoint leaves the file's header already counting the pages
// that its write-ahead log still holds: the file is shorter than its header says, and sound.
TEST(HostileDatabase, AFileStoppedInsideACheckpointIsNotCutShort) {
    TempDir dir;
    const std::string path = Template(dir, "live.mdb");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    // With write-ahead logging and no automatic checkpoint, the 2000 rows stay in the -wal file
    // and the main file keeps its old size.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                           "WHERE i<2000) INSERT INTO Temp (URL) SELECT 'www.row' || i || "
                           "'.com' FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    // The writer's page count includes the pages still held in the log.
    ASSERT_EQ(sqlite3_prepare_v2(writer, "PRAGMA page_count", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    const auto pages = static_cast<std::uint32_t>(sqlite3_column_int(count, 0));
    sqlite3_finalize(count);
    // The files as a stop in the checkpoint leaves them: the log whole, the header written.
    const std::string stopped = dir.file("stopped.mdb");
    // Both files are copied while the writer is open, so the log is copied whole.
    fs::copy_file(path, stopped);
    fs::copy_file(path + "-wal", stopped + "-wal");
    sqlite3_close(writer);
    {
        // SQLite keeps the database size in pages as a 4-byte big-endian number at offset 28 of
        // the header; writing the larger count here makes the header claim pages that only the log
        // holds.
        std::fstream file(stopped, std::ios::in | std::ios::out | std::ios::binary);
        const char big[4] = {static_cast<char>(pages >> 24), static_cast<char>(pages >> 16),
                             static_cast<char>(pages >> 8), static_cast<char>(pages)};
        file.seekp(28);
        file.write(big, 4);
    }
    // Checks that the file really is shorter than the header's page count times a 4096-byte page.
    ASSERT_LT(fs::file_size(stopped), std::uintmax_t{pages} * 4096);

    CDomainDatabase db(nullptr, 1000);
    // The open must accept the file, and the count of 2000 rows shows the log's pages were read.
    ASSERT_EQ(db.OpenDatabase(stopped), 0) << db.OpenError();
    EXPECT_EQ(db.CountRows("Temp"), 2000);
}

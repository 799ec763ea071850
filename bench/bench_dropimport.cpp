// Import of a drop-catcher's CSV of 1,000,000 rows into a Temp that already holds 100,000
// rows: reading the list, the string-stack commands and one flush (each name checked against
// Main and Temp, inserted when new, its facts recorded), beside raw SQLite inserting the same
// names with the same two checks in one transaction of prepared statements (the yardstick of
// bench_flush). The inserted rows and facts are deleted outside the timed region.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "db/CDomainDatabase.h"
#include "db/DbResult.h"
#include "jobs/DropCommands.h"
#include "jobs/DropListFormat.h"

namespace {

// The stored rows take Name(0) to Name(kStoredRows - 1) and the list takes Name(kStoredRows)
// onward, so the import meets a Temp that already holds kStoredRows rows.
constexpr int kStoredRows = 100000;
constexpr int kListRows = 1000000;

// The number is n * 7919 modulo 4000000: Name(0) is dropping-0.com and Name(1) is
// dropping-7919.com.
std::string Name(int n) {
    return "dropping-" + std::to_string((n * 7919) % 4000000) + ".com";
}

const std::string& ListText() {
    // Built on the first call and kept in a function-local static, so every iteration parses the
    // same text without rebuilding it; each row's day cycles from 10 to 29 through i % 20.
    static const std::string text = [] {
        std::string csv = "Domain,TLD,Type,Drop Date\n";
        for (int i = 0; i < kListRows; ++i) {
            csv += Name(kStoredRows + i) + ",com,PendingDelete,2026-12-" +
                   std::to_string(10 + i % 20) + "\n";
        }
        return csv;
    }();
    return text;
}

// Run by ScratchDatabase::Fill inside its transaction; it stops at the first insert that does not
// end with SQLITE_DONE and returns false, so Fill does not commit.
bool FillTemp(sqlite3* db) {
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_prepare_v2(db, "INSERT INTO Temp (URL) VALUES(?1)", -1, &insert, nullptr) ==
              SQLITE_OK;
    for (int i = 0; ok && i < kStoredRows; ++i) {
        const std::string name = Name(i);
        // SQLITE_TRANSIENT makes SQLite copy the text, because name is destroyed at the end of
        // each pass.
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok;
}

// Brings the copy back to its filled state between iterations. It drops every Temp row whose ID is
// past kStoredRows, which relies on the stored rows holding the first IDs. It empties DomainFacts
// and truncates the write-ahead log, so each iteration starts on a short log.
void Reset(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql = "DELETE FROM Temp WHERE ID > " + std::to_string(kStoredRows) +
                            "; DELETE FROM DomainFacts; PRAGMA wal_checkpoint(TRUNCATE);";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The scratch copy with its stored rows; false, the run skipped with the reason, without.
bool Filled(benchmark::State& state, const bench::ScratchDatabase& scratch) {
    // A copy that could not be made is reported as it is; otherwise Fill's result, empty on
    // success, decides.
    const std::string error = scratch.Error().empty() ? scratch.Fill(FillTemp) : scratch.Error();
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    }
    return error.empty();
}

void BM_ImportDropList(benchmark::State& state) {
    bench::ScratchDatabase scratch;
    if (!Filled(state, scratch)) {
        return;
    }
    const std::string& text = ListText();
    CDomainDatabase database(nullptr);
    if (database.OpenDatabase(scratch.Path()) != DBR_OK) {
        state.SkipWithError("the scratch database does not open");
        return;
    }
    for (auto _ : state) {
        // Parsing sits inside the timed loop, so the time covers reading the list as well as the
        // flush.
        const DropList list = ParseDropList(text, DropFormat::Auto, "dropping.csv");
        // As the import job queues a list: in one piece, for one flush.
        database.PushStrStackAll(DropListCommands(list));
        if (database.FlushStrStack() != DBR_OK) {
            state.SkipWithError("the flush failed");
            return;
        }
        state.PauseTiming();
        // The program's connection is closed so that Reset's own connection has the file alone,
        // and it is reopened for the next iteration.
        database.CloseDatabase();
        Reset(scratch.Path());
        database.OpenDatabase(scratch.Path());
        state.ResumeTiming();
    }
    // kIsIterationInvariantRate multiplies kListRows by the iteration count and divides by the
    // time, giving listed names per second.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kListRows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RawPreparedInsert(benchmark::State& state) {
    bench::ScratchDatabase scratch;
    if (!Filled(state, scratch)) {
        return;
    }
    // The names are built before the timed loop, so only the checks and inserts are measured.
    std::vector<std::string> names;
    for (int i = 0; i < kListRows; ++i) {
        names.push_back(Name(kStoredRows + i));
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(scratch.Path().c_str(), &db);
        // BEGIN IMMEDIATE takes the write lock at once, and every insert of the run shares this
        // one transaction.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* existsMain = nullptr;
        sqlite3_stmt* existsTemp = nullptr;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM Main WHERE URL=?1 LIMIT 1", -1, &existsMain, nullptr);
        sqlite3_prepare_v2(db, "SELECT 1 FROM Temp WHERE URL=?1 LIMIT 1", -1, &existsTemp, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Temp (URL) VALUES(?1)", -1, &insert, nullptr);
        for (const std::string& name : names) {
            bool present = false;
            // Once Main holds the name, the || skips stepping the Temp check, but both statements
            // are still bound and reset.
            for (sqlite3_stmt* exists : {existsMain, existsTemp}) {
                // SQLITE_STATIC is enough because name stays unchanged in names for the whole run.
                sqlite3_bind_text(exists, 1, name.data(), static_cast<int>(name.size()),
                                  SQLITE_STATIC);
                present = present || sqlite3_step(exists) == SQLITE_ROW;
                sqlite3_reset(exists);
            }
            if (!present) {
                sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()),
                                  SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(existsMain);
        sqlite3_finalize(existsTemp);
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        Reset(scratch.Path());
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kListRows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Each benchmark runs two iterations, measured in wall-clock seconds; BENCHMARK_MAIN supplies
// main.
BENCHMARK(BM_ImportDropList)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK_MAIN();

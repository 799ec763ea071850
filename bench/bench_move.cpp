// Return Up of 100,000 rows: every row of Main moved back to Temp through the database manager
// (MoveSelected, the way the grid's command does it), beside raw SQLite moving the same rows
// with one INSERT ... SELECT and one DELETE. Reported per move: the time, and the bytes the
// process wrote (its write_bytes in /proc/self/io, which counts what reaches the disk, and
// wchar, which counts every write call, temporary files included) beside the size of the
// database file before the move.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "db/CDomainDatabase.h"
#include "db/DbResult.h"

namespace {

constexpr int kRows = 100000;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    names.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        names.push_back("www.monitored-" + std::to_string(i * 7919 % kRows) + ".com");
    }
    return names;
}

// Fills Main with the rows, each with counts and a note, as monitored rows have them.
bool InsertMonitoredRows(sqlite3* db) {
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "INSERT INTO Main (URL, MSN, Google, Yahoo, Total, Monitoring, "
                                 "Notes) VALUES(?1, 12, 40, 3, 55, 1, 'kept since spring')",
                                 -1, &insert, nullptr) == SQLITE_OK;
    for (const std::string& name : Names()) {
        if (!ok) {
            break;
        }
        sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok;
}

// The process's write counters from /proc/self/io.
struct WriteCounters {
    long long wchar = 0;
    long long writeBytes = 0;
};

WriteCounters ReadWriteCounters() {
    WriteCounters counters;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            counters.wchar = value;
        } else if (key == "write_bytes:") {
            counters.writeBytes = value;
        }
    }
    return counters;
}

void Report(benchmark::State& state, const WriteCounters& before, const WriteCounters& after,
            std::uintmax_t fileBytes) {
    state.counters["wchar_MB"] = static_cast<double>(after.wchar - before.wchar) / 1e6;
    state.counters["disk_MB"] = static_cast<double>(after.writeBytes - before.writeBytes) / 1e6;
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
}

void BM_MoveSelectedReturnUp(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    for (auto _ : state) {
        state.PauseTiming();
        const bench::ScratchDatabase scratch;
        const std::string error = scratch.Fill(InsertMonitoredRows);
        CDomainDatabase database(nullptr);
        if (!error.empty() || database.OpenDatabase(scratch.Path()) != DBR_OK) {
            state.SkipWithError(error.empty() ? "OpenDatabase failed" : error.c_str());
            return;
        }
        const std::uintmax_t fileBytes = std::filesystem::file_size(scratch.Path());
        const WriteCounters before = ReadWriteCounters();
        state.ResumeTiming();

        const int rc = database.MoveSelected("Main", "Temp", names);

        state.PauseTiming();
        database.CloseDatabase();  // the checkpoint's writes count too
        Report(state, before, ReadWriteCounters(), fileBytes);
        if (rc != DBR_OK) {
            state.SkipWithError("MoveSelected failed");
        }
        state.ResumeTiming();
    }
}

void BM_RawSetBasedMove(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const bench::ScratchDatabase scratch;
        const std::string error = scratch.Fill(InsertMonitoredRows);
        sqlite3* db = nullptr;
        if (!error.empty() || sqlite3_open(scratch.Path().c_str(), &db) != SQLITE_OK) {
            state.SkipWithError("cannot open the scratch database");
            sqlite3_close(db);
            return;
        }
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA cache_size=-65536", nullptr, nullptr,
                     nullptr);
        const std::uintmax_t fileBytes = std::filesystem::file_size(scratch.Path());
        const WriteCounters before = ReadWriteCounters();
        state.ResumeTiming();

        const int rc = sqlite3_exec(db,
                                    "BEGIN; INSERT INTO Temp SELECT * FROM Main; "
                                    "DELETE FROM Main; COMMIT",
                                    nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close(db);
        Report(state, before, ReadWriteCounters(), fileBytes);
        if (rc != SQLITE_OK) {
            state.SkipWithError("raw move failed");
        }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_MoveSelectedReturnUp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawSetBasedMove)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();

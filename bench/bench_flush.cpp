// Flush of 100,000 new-domain commands into a database that already holds 100,000 rows in
// each of Temp and Main, beside raw SQLite doing the same inserts: with the two existence
// checks before each insert, with all checks first in URL order, and without checks. Each
// runs with SQLite's default page cache and with a 64 MiB one. Every iteration starts from
// the same table contents: the inserted rows are deleted and the write-ahead log is
// checkpointed outside the timed region.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ScratchDatabase.h"
#include "db/CDomainDatabase.h"
#include "db/DbResult.h"

namespace {

constexpr int kStoredRows = 100000;  // already in each of Temp and Main
constexpr int kCommands = 100000;    // new domains per flush
// Rows of Temp get IDs 1..kStoredRows from the fill; every row a flush adds has a larger one.
const std::string kDeleteInserted = "DELETE FROM [Temp] WHERE ID > " + std::to_string(kStoredRows);

// The domains of the fill and of the flush: one pattern, distinct numbers in random order, so
// the new domains fall between the stored ones in the URL index, as real ones do.
struct Domains {
    std::vector<std::string> main;
    std::vector<std::string> temp;
    std::vector<std::string> fresh;
};

const Domains& TestDomains() {
    static const Domains domains = [] {
        std::vector<int> numbers(3 * kStoredRows);
        std::iota(numbers.begin(), numbers.end(), 0);
        std::mt19937 random(20040307);
        std::shuffle(numbers.begin(), numbers.end(), random);
        Domains d;
        auto name = [](int n) { return "www.candidate-" + std::to_string(n) + ".com"; };
        for (int i = 0; i < kStoredRows; ++i) {
            d.main.push_back(name(numbers[i]));
            d.temp.push_back(name(numbers[kStoredRows + i]));
        }
        for (int i = 0; i < kCommands; ++i) {
            d.fresh.push_back(name(numbers[2 * kStoredRows + i]));
        }
        return d;
    }();
    return domains;
}

// Inserts the stored rows into Main and Temp, one prepared insert per table. False on an error.
bool InsertStoredRows(sqlite3* db) {
    bool ok = true;
    for (const char* table : {"Main", "Temp"}) {
        const std::string sql = std::string("INSERT INTO ") + table + " (URL) VALUES(?1)";
        sqlite3_stmt* insert = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK;
        const auto& names = table[0] == 'M' ? TestDomains().main : TestDomains().temp;
        for (std::size_t i = 0; ok && i < names.size(); ++i) {
            sqlite3_bind_text(insert, 1, names[i].data(), static_cast<int>(names[i].size()),
                              SQLITE_STATIC);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    return ok;
}

// Mean seconds of one raw insert pass with the existence checks and without them, by page
// cache size, for the flush's ratios.
std::map<std::int64_t, double> g_rawCheckedSeconds;
std::map<std::int64_t, double> g_rawUncheckedSeconds;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// ---------------------------------------------------------------- raw SQLite baselines

// The connection settings the database manager uses (write-ahead log, synchronous=NORMAL).
sqlite3* OpenRaw(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

bool IsPresent(sqlite3_stmt* exists, const std::string& url) {
    sqlite3_bind_text(exists, 1, url.data(), static_cast<int>(url.size()), SQLITE_STATIC);
    const bool present = sqlite3_step(exists) != SQLITE_DONE;
    sqlite3_reset(exists);
    return present;
}

// How a raw pass checks that a domain is new before inserting it.
enum class Checks {
    None,      // inserts only
    InOrder,   // both look-ups before each insert, as the flush does
    UrlOrder,  // all look-ups first, in URL order, then the inserts in the original order
};

// Marks the domains present in Main or Temp, looking them up in URL order (the index's
// order, so consecutive look-ups share their pages). A repeat within the batch counts as
// present from its second occurrence on, as it would after the first one's insert.
void MarkPresentInUrlOrder(sqlite3_stmt* existsMain, sqlite3_stmt* existsTemp,
                           const std::vector<std::string>& urls, std::vector<char>& present) {
    std::vector<std::size_t> order(urls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sqlite3_stricmp(urls[a].c_str(), urls[b].c_str()) < 0;
    });
    present.assign(urls.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        if (k > 0 && sqlite3_stricmp(urls[order[k - 1]].c_str(), urls[i].c_str()) == 0) {
            present[i] = 1;
            continue;
        }
        present[i] = IsPresent(existsMain, urls[i]) || IsPresent(existsTemp, urls[i]);
    }
}

// One transaction of prepared inserts into Temp, checked as `checks` says. The number of
// rows inserted, or -1 on an error.
int RawInsertPass(sqlite3* db, const std::vector<std::string>& urls, Checks checks) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return -1;
    }
    sqlite3_stmt* existsMain = nullptr;
    sqlite3_stmt* existsTemp = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_prepare_v2(db, "SELECT 1 FROM Main WHERE URL=?1 LIMIT 1", -1, &existsMain,
                                 nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "SELECT 1 FROM Temp WHERE URL=?1 LIMIT 1", -1, &existsTemp,
                                 nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO Temp (URL) VALUES(?1)", -1, &insert, nullptr) ==
                  SQLITE_OK;
    std::vector<char> present;
    if (ok && checks == Checks::UrlOrder) {
        MarkPresentInUrlOrder(existsMain, existsTemp, urls, present);
    }
    int inserted = 0;
    for (std::size_t i = 0; ok && i < urls.size(); ++i) {
        const std::string& url = urls[i];
        if (checks == Checks::InOrder &&
            (IsPresent(existsMain, url) || IsPresent(existsTemp, url))) {
            continue;
        }
        if (checks == Checks::UrlOrder && present[i] != 0) {
            continue;
        }
        sqlite3_bind_text(insert, 1, url.data(), static_cast<int>(url.size()), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        ++inserted;
    }
    sqlite3_finalize(existsMain);
    sqlite3_finalize(existsTemp);
    sqlite3_finalize(insert);
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    return inserted;
}

// Deletes the rows of the last pass and empties the write-ahead log.
bool RawRestore(sqlite3* db) {
    return sqlite3_exec(db, kDeleteInserted.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
}

// The page cache size in KiB, as "PRAGMA cache_size=-N"; 0 leaves SQLite's default (2 MiB).
std::string CachePragma(std::int64_t kib) {
    return "PRAGMA cache_size=-" + std::to_string(kib);
}

// state.range(0): the page cache size in KiB, 0 for SQLite's default.
void RawInsert(benchmark::State& state, Checks checks) {
    const bench::ScratchDatabase scratch;
    const std::string error = scratch.Fill(InsertStoredRows);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3* db = OpenRaw(scratch.Path());
    if (db != nullptr && state.range(0) > 0) {
        sqlite3_exec(db, CachePragma(state.range(0)).c_str(), nullptr, nullptr, nullptr);
    }
    if (db == nullptr || !RawRestore(db)) {
        sqlite3_close_v2(db);
        state.SkipWithError("cannot open the copy");
        return;
    }
    const std::vector<std::string>& urls = TestDomains().fresh;
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const int inserted = RawInsertPass(db, urls, checks);
        total += Clock::now() - start;
        state.PauseTiming();
        const bool restored = RawRestore(db);
        state.ResumeTiming();
        if (inserted != kCommands || !restored) {
            state.SkipWithError("raw insert pass failed");
            break;
        }
    }
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * kCommands);
    if (state.iterations() > 0 && checks != Checks::UrlOrder) {
        auto& seconds = checks == Checks::InOrder ? g_rawCheckedSeconds : g_rawUncheckedSeconds;
        seconds[state.range(0)] = Seconds(total) / static_cast<double>(state.iterations());
    }
}

void BM_RawInsertChecked(benchmark::State& state) {
    RawInsert(state, Checks::InOrder);
}

void BM_RawInsertCheckedUrlOrder(benchmark::State& state) {
    RawInsert(state, Checks::UrlOrder);
}

void BM_RawInsertUnchecked(benchmark::State& state) {
    RawInsert(state, Checks::None);
}

// ---------------------------------------------------------------- the flush

// state.range(0): 0 flushes through the database as OpenDatabase leaves it; N > 0 first sets
// the connection's page cache to N KiB, to show what the cache size costs the flush.
void BM_FlushStrStack(benchmark::State& state) {
    const bench::ScratchDatabase scratch;
    const std::string error = scratch.Fill(InsertStoredRows);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    CDomainDatabase database(nullptr);
    if (database.OpenDatabase(scratch.Path()) != DBR_OK) {
        state.SkipWithError("OpenDatabase failed");
        return;
    }
    std::vector<std::string> commands;
    commands.reserve(kCommands);
    for (const std::string& url : TestDomains().fresh) {
        commands.push_back("A" + url);
    }
    if (state.range(0) > 0 && database.ExecuteSQL(CachePragma(state.range(0))) != DBR_OK) {
        state.SkipWithError("cannot set the page cache size");
        return;
    }
    database.ExecuteSQL("PRAGMA wal_checkpoint(TRUNCATE)");

    Clock::duration total{};
    Clock::duration pushTotal{};
    for (auto _ : state) {
        state.PauseTiming();
        const auto pushStart = Clock::now();
        for (const std::string& command : commands) {
            database.PushStrStack(command);
        }
        pushTotal += Clock::now() - pushStart;
        state.ResumeTiming();

        const auto start = Clock::now();
        const int rc = database.FlushStrStack();
        total += Clock::now() - start;

        state.PauseTiming();
        const int rows = database.CountRows("Temp");
        const bool restored = database.ExecuteSQL(kDeleteInserted) == DBR_OK &&
                              database.ExecuteSQL("PRAGMA wal_checkpoint(TRUNCATE)") == DBR_OK;
        state.ResumeTiming();
        if (rc != DBR_OK || rows != kStoredRows + kCommands || !restored) {
            state.SkipWithError(
                ("flush failed: rc " + std::to_string(rc) + ", Temp rows " + std::to_string(rows))
                    .c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    if (state.iterations() > 0) {
        const double perFlush = Seconds(total) / static_cast<double>(state.iterations());
        state.counters["push_ms"] =
            1000.0 * Seconds(pushTotal) / static_cast<double>(state.iterations());
        for (const auto& [name, raws] : {std::pair{"x_raw_checked", &g_rawCheckedSeconds},
                                         std::pair{"x_raw_unchecked", &g_rawUncheckedSeconds}}) {
            const auto raw = raws->find(state.range(0));
            if (raw != raws->end() && raw->second > 0.0) {
                state.counters[name] = perFlush / raw->second;
            }
        }
    }
}

// Every benchmark runs with the page cache in KiB as its argument (0 = SQLite's default of
// 2 MiB).
void CacheSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("cache_kib")
        ->Arg(0)
        ->Arg(65536)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseRealTime();
}

}  // namespace

// The raw baselines run first, so that the flush can report its ratios to them with the same
// cache size.
BENCHMARK(BM_RawInsertChecked)->Apply(CacheSizes);
BENCHMARK(BM_RawInsertCheckedUrlOrder)->Apply(CacheSizes);
BENCHMARK(BM_RawInsertUnchecked)->Apply(CacheSizes);
BENCHMARK(BM_FlushStrStack)->Apply(CacheSizes);

BENCHMARK_MAIN();

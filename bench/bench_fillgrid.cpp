// A grid reload's read of 100,000 rows of Temp (a mix of measured and unmeasured counts,
// registration flags, expiry dates, monitoring flags and notes), in one run:
//   - BM_BareStep: the yardstick, a bare sqlite3_step loop over the grid's query;
//   - BM_StepAndReadValues: that loop reading every value, keeping nothing;
//   - BM_FillGridValues: what a grid reload does, the values kept, texts made on display;
//   - BM_FillGridTexts: the rows turned into their 16 cell texts up front.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "GridQueryYardstick.h"
#include "ScratchDatabase.h"
#include "db/CDomainDatabase.h"
#include "db/ColumnCatalogue.h"
#include "db/DbResult.h"
#include "db/GridValues.h"

namespace {

constexpr int kRows = 100000;

// Inserts kRows rows into Temp: a third unmeasured (every count -1), the rest with counts; some
// registration flags known, an expiry date on every third row, monitoring on every fifth, a
// note on every seventh. False on an error.
bool InsertTempRows(sqlite3* db) {
    sqlite3_stmt* insert = nullptr;
    bool ok =
        sqlite3_prepare_v2(db,
                           "INSERT INTO Temp (URL, MSN, Google, AOL, Altavista, Hotbot, AllTheWeb, "
                           "Alexa, Total, Yahoo, DMOZ, LookSmart, RegAvailable, ExpiryDate, "
                           "Monitoring, Notes) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                           "?11, ?12, ?13, ?14, ?15, ?16)",
                           -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kRows; ++i) {
        const std::string url = "www.candidate-" + std::to_string(i) + ".com";
        sqlite3_bind_text(insert, 1, url.data(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
        const bool measured = i % 3 != 0;
        std::int64_t total = 0;
        for (int engine = 0; engine < 7; ++engine) {
            const std::int64_t count = measured ? (i * 37 + engine * 1009) % 250000 : -1;
            total += count;
            sqlite3_bind_int64(insert, 2 + engine, count);
        }
        sqlite3_bind_int64(insert, 9, measured ? total : -1);
        for (int directory = 0; directory < 3; ++directory) {
            sqlite3_bind_int64(insert, 10 + directory, measured ? (i + directory) % 2 : -1);
        }
        sqlite3_bind_int64(insert, 13, i % 4 == 0 ? -1 : i % 2);
        if (i % 3 == 0) {
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2004 + i % 20, 1 + i % 12,
                          1 + i % 28);
            sqlite3_bind_text(insert, 14, date, -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, 14);
        }
        sqlite3_bind_int64(insert, 15, i % 5 == 0 ? 1 : 0);
        if (i % 7 == 0) {
            sqlite3_bind_text(insert, 16, "Backorder placed; check again next week", -1,
                              SQLITE_STATIC);
        } else {
            sqlite3_bind_null(insert, 16);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok;
}

// One scratch database of kRows rows for all three.
const bench::ScratchDatabase& Scratch(std::string& error) {
    static const bench::ScratchDatabase scratch;
    static const std::string fillError = scratch.Fill(InsertTempRows);
    error = fillError;
    return scratch;
}

// The yardsticks: the grid's query stepped bare, and stepped with every value read.
void Yardstick(benchmark::State& state, bool readValues) {
    std::string error;
    const bench::ScratchDatabase& scratch = Scratch(error);
    bench::GridQueryYardstick yardstick(scratch.Path());
    if (!error.empty() || !yardstick.ok()) {
        state.SkipWithError(error.empty() ? "cannot open the scratch database" : error.c_str());
        return;
    }
    const std::string sql = CatalogueSelect("Temp");
    int rows = 0;
    for (auto _ : state) {
        rows = yardstick.Run(sql, readValues);
    }
    benchmark::DoNotOptimize(yardstick.Sum());
    if (rows != kRows) {
        state.SkipWithError("the yardstick did not read every row");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareStep(benchmark::State& state) {
    Yardstick(state, false);
}

// The floor under any reload: every cell's value read through SQLite's C interface, nothing kept.
void BM_StepAndReadValues(benchmark::State& state) {
    Yardstick(state, true);
}

void BM_FillGridValues(benchmark::State& state) {
    std::string error;
    const bench::ScratchDatabase& scratch = Scratch(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    CDomainDatabase database(nullptr);
    if (database.OpenDatabase(scratch.Path()) != DBR_OK) {
        state.SkipWithError("OpenDatabase failed");
        return;
    }
    std::size_t textBytes = 0;
    for (auto _ : state) {
        // As the grid does: a fresh set of values, sized by the last reload.
        GridValues values;
        values.Reserve(kRows, textBytes);
        const int rc = database.FillGridValues("Temp", values);
        if (rc != DBR_OK || values.RowCount() != static_cast<std::size_t>(kRows)) {
            state.SkipWithError(("FillGridValues failed: rc " + std::to_string(rc)).c_str());
            break;
        }
        // The first row is unmeasured, dated 2004-01-01 and monitored.
        if (values.Text(0, 1) != "?" || values.Text(0, 13) != "01-Jan-2004" ||
            values.Text(0, 14) != "Yes") {
            state.SkipWithError("unexpected first row");
            break;
        }
        textBytes = values.TextBytes();
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_FillGridTexts(benchmark::State& state) {
    std::string error;
    const bench::ScratchDatabase& scratch = Scratch(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    CDomainDatabase database(nullptr);
    if (database.OpenDatabase(scratch.Path()) != DBR_OK) {
        state.SkipWithError("OpenDatabase failed");
        return;
    }
    // The grid keeps its vector between reloads; FillGrid empties it first.
    std::vector<GridRow> rows;
    for (auto _ : state) {
        const int rc = database.FillGrid("Temp", rows);
        if (rc != DBR_OK || rows.size() != static_cast<std::size_t>(kRows) ||
            rows.front().size() != 16) {
            state.SkipWithError(("FillGrid failed: rc " + std::to_string(rc) + ", rows " +
                                 std::to_string(rows.size()))
                                    .c_str());
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    // The first row is unmeasured, dated 2004-01-01 and monitored: what the grid shows for it.
    if (!rows.empty() &&
        (rows[0][1] != "?" || rows[0][13] != "01-Jan-2004" || rows[0][14] != "Yes")) {
        state.SkipWithError(
            ("unexpected first row: " + rows[0][1] + " | " + rows[0][13] + " | " + rows[0][14])
                .c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_BareStep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_StepAndReadValues)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FillGridValues)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FillGridTexts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();

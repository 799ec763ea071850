// A grid reload's read of 100,000 rows of Temp (a mix of measured and unmeasured counts,
// registration flags, expiry dates, monitoring flags and notes; registry and drop facts for
// every other row; half the domains in a top list and a third in the web graph ranks of the
// signals store), in one run:
//   - BM_BareStep: the yardstick, a bare sqlite3_step loop over the query of the 16 columns;
//   - BM_StepAndReadValues: that loop reading every value, keeping nothing;
//   - BM_StepAndReadValuesWithFacts: the same over every SQL column, the facts joined;
//   - BM_FillGridValues: what a grid reload does with the 16 columns shown (the others are not
//     read), the values kept, texts made on display;
//   - BM_FillGridValuesAllColumns: the same with every column chosen: the facts joined, the
//     store's values looked up per row;
//   - BM_FillGridValuesByRank: that, sorted by a rank of the store (a sort in memory);
//   - BM_FillGridTexts: the rows turned into their 16 cell texts up front.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GridQueryYardstick.h"
#include "ScratchDatabase.h"
#include "db/CDomainDatabase.h"
#include "db/ColumnCatalogue.h"
#include "db/DbResult.h"
#include "db/GridValues.h"
#include "db/SignalsStore.h"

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
    // The registry's and the drop lists' facts of every other domain.
    sqlite3_stmt* facts = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO DomainFacts (URL, Status, Expires, Created, "
                                  "Registrar, Checked, DropDate, Source) VALUES(?1, ?2, "
                                  "'2027-03-01', '2001-05-17', 'Example Registrar, Inc.', "
                                  "'2026-12-13T05:00:00Z', '2026-12-20', 'nask')",
                                  -1, &facts, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kRows; i += 2) {
        const std::string url = "www.candidate-" + std::to_string(i) + ".com";
        sqlite3_bind_text(facts, 1, url.data(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(facts, 2, i % 4 == 0 ? "registered" : "redemption", -1, SQLITE_STATIC);
        ok = sqlite3_step(facts) == SQLITE_DONE;
        sqlite3_reset(facts);
    }
    sqlite3_finalize(facts);
    return ok;
}

// A signals store beside the database: a top list of half the candidates and web graph
// ranks of a third, among as many names that are no candidate. Why not, or empty.
std::string MakeStore(const std::string& folder) {
    const std::string dir = std::filesystem::path(folder).parent_path().string();
    {
        std::ofstream tranco(dir + "/tranco-top.csv");
        std::ofstream ranks(dir + "/ranks-domain-ranks.txt");
        ranks << "#harmonicc_pos\t#harmonicc_val\t#pr_pos\t#pr_val\t#host_rev\t#n_hosts\n";
        for (int i = 0; i < kRows; ++i) {
            tranco << 2 * i + 1 << ",candidate-" << 2 * i << ".com\n"
                   << 2 * i + 2 << ",other-" << i << ".org\n";
            if (i % 3 == 0) {
                ranks << i + 1 << "\t" << 3.0e7 / (i + 1) << "\t" << kRows - i
                      << "\t0.001\tcom.candidate-" << i << "\t" << i % 97 + 1 << "\n";
            }
        }
    }
    auto store = std::make_shared<SignalsStore>(SignalsStore::FolderIn(dir));
    std::string error;
    if (!store->Open(error)) {
        return error;
    }
    for (const auto& [name, kind] : {std::pair{"/tranco-top.csv", SignalKind::Tranco},
                                     std::pair{"/ranks-domain-ranks.txt", SignalKind::CcDomain}}) {
        SignalsStore::ImportRequest request;
        request.path = dir + name;
        request.kind = kind;
        SignalImportRecord record;
        if (!store->ImportFile(request, record, error)) {
            return error;
        }
    }
    return {};
}

// One scratch database of kRows rows, and its signals store, for all of them.
const bench::ScratchDatabase& Scratch(std::string& error) {
    static const bench::ScratchDatabase scratch;
    // Opened once as the program opens a file: the facts table is laid out then.
    static const bool laidOut = CDomainDatabase(nullptr).OpenDatabase(scratch.Path()) == DBR_OK;
    static const std::string fillError =
        laidOut ? scratch.Fill(InsertTempRows) : "cannot open the scratch database";
    static const std::string storeError = fillError.empty() ? MakeStore(scratch.Path()) : "";
    error = fillError.empty() ? storeError : fillError;
    return scratch;
}

std::shared_ptr<const SignalsStore> OpenStore(const bench::ScratchDatabase& scratch) {
    const std::string dir = std::filesystem::path(scratch.Path()).parent_path().string();
    auto store = std::make_shared<SignalsStore>(SignalsStore::FolderIn(dir));
    std::string error;
    return store->Open(error) ? store : nullptr;
}

// The yardsticks: the grid's query stepped bare, and stepped with every value read.
void Yardstick(benchmark::State& state, bool readValues, bool withFacts = false) {
    std::string error;
    const bench::ScratchDatabase& scratch = Scratch(error);
    bench::GridQueryYardstick yardstick(scratch.Path());
    if (!error.empty() || !yardstick.ok()) {
        state.SkipWithError(error.empty() ? "cannot open the scratch database" : error.c_str());
        return;
    }
    const std::string sql =
        withFacts ? CatalogueSelect("Temp")
                  : CatalogueSelect(std::span(kColumns).first(kDescribedColumnCount), "Temp", {});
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

// Opens the filled scratch database with `database`; null, the run skipped with the reason,
// when there is none.
const bench::ScratchDatabase* OpenScratch(benchmark::State& state, CDomainDatabase& database) {
    std::string error;
    const bench::ScratchDatabase& scratch = Scratch(error);
    if (error.empty() && database.OpenDatabase(scratch.Path()) != DBR_OK) {
        error = "OpenDatabase failed";
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return &scratch;
}

void FillGridValues(benchmark::State& state, const std::string& sort, bool everyColumn) {
    CDomainDatabase database(nullptr);
    const bench::ScratchDatabase* scratch = OpenScratch(state, database);
    if (scratch == nullptr) {
        return;
    }
    database.SetSignalsStore(OpenStore(*scratch));
    std::vector<bool> shown(static_cast<std::size_t>(GridColumnCount()), everyColumn);
    std::size_t textBytes = 0;
    for (auto _ : state) {
        // As the grid does: a fresh set of values, sized by the last reload.
        GridValues values;
        values.Reserve(kRows, textBytes);
        const int rc = database.FillGridValues("Temp", values, sort, shown);
        if (rc != DBR_OK || values.RowCount() != static_cast<std::size_t>(kRows)) {
            state.SkipWithError(("FillGridValues failed: rc " + std::to_string(rc)).c_str());
            break;
        }
        // In the table's order the first row is unmeasured, dated 2004-01-01 and monitored,
        // registered, first in the top list and in the web graph; sorted up by the top list,
        // the rows without a rank come first and the worst rank last.
        const bool byRank = !sort.empty();
        if (!byRank &&
            (values.Text(0, 1) != "?" || values.Text(0, 13) != "01-Jan-2004" ||
             values.Text(0, 14) != "Yes" ||
             values.Text(0, ColumnIndex("Status")) != (everyColumn ? "registered" : " ") ||
             values.Text(0, ColumnIndex("Tranco")) != (everyColumn ? "1" : " ") ||
             values.Text(0, ColumnIndex("CCRank")) != (everyColumn ? "1" : " "))) {
            state.SkipWithError(("unexpected first row: " + values.Text(0, 1) + "|" +
                                 values.Text(0, 13) + "|" + values.Text(0, 14) + "|" +
                                 values.Text(0, ColumnIndex("Status")) + "|" +
                                 values.Text(0, ColumnIndex("Tranco")) + "|" +
                                 values.Text(0, ColumnIndex("CCRank")))
                                    .c_str());
            break;
        }
        if (byRank && (values.Text(0, ColumnIndex("Tranco")) != " " ||
                       values.Text(kRows - 1, ColumnIndex("Tranco")) != "99999")) {
            state.SkipWithError("unexpected order");
            break;
        }
        textBytes = values.TextBytes();
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StepAndReadValuesWithFacts(benchmark::State& state) {
    Yardstick(state, true, true);
}

void BM_FillGridValues(benchmark::State& state) {
    FillGridValues(state, {}, false);
}

void BM_FillGridValuesAllColumns(benchmark::State& state) {
    FillGridValues(state, {}, true);
}

void BM_FillGridValuesByRank(benchmark::State& state) {
    FillGridValues(state, "Tranco ASC", true);
}

void BM_FillGridTexts(benchmark::State& state) {
    CDomainDatabase database(nullptr);
    if (OpenScratch(state, database) == nullptr) {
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
BENCHMARK(BM_StepAndReadValuesWithFacts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_FillGridValues)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FillGridValuesAllColumns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_FillGridValuesByRank)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FillGridTexts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();

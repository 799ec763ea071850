// The filter's rule pass over 100,000 rows of Temp: the zone, name and expiry rules on every
// row, with the deletes of the rows they remove, through the database manager. Measured
// twice: a filter that removes about three rows in five, and one that removes none (the cost of
// reading and testing alone). Before each iteration Temp is restored from a copy, outside the
// timed region.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ScratchDatabase.h"
#include "db/CDomainDatabase.h"
#include "db/DbResult.h"
#include "db/FilterRules.h"

namespace {

constexpr int kRows = 100000;

// A private copy of the template database with kRows rows in Temp and a copy of them in
// TempCopy; removed at the end.
class FilterDatabase {
  public:
    FilterDatabase() : m_db(nullptr) {
        if (!m_scratch.Error().empty()) {
            m_error = m_scratch.Error();
            return;
        }
        if (m_db.OpenDatabase(m_scratch.Path()) == DBR_OPEN_FAILED) {
            m_error = "cannot open a copy of the template database";
            return;
        }
        Fill();
    }
    // Closed before the copy goes.
    ~FilterDatabase() { m_db.CloseDatabase(); }
    FilterDatabase(const FilterDatabase&) = delete;
    FilterDatabase& operator=(const FilterDatabase&) = delete;

    CDomainDatabase& Db() { return m_db; }
    const std::string& Error() const { return m_error; }

    bool Restore() {
        return m_db.ExecuteSQL("DELETE FROM [Temp]") == DBR_OK &&
               m_db.ExecuteSQL("INSERT INTO [Temp] SELECT * FROM [TempCopy]") == DBR_OK;
    }

  private:
    // Six zones in turn, every tenth name starting with a digit, every twentieth row with
    // an expiry date at the end of this year.
    void Fill() {
        const int year = static_cast<int>(LocalNow().date.year());
        const std::string yearEnd = std::to_string(year) + "-12-31";
        const char* zones[] = {".com", ".net", ".org", ".co.uk", ".com.au", ".de"};
        bool ok = m_db.ExecuteSQL("BEGIN") == DBR_OK;
        for (int i = 0; ok && i < kRows; i += 500) {
            std::string sql = "INSERT INTO [Temp] (URL, ExpiryDate) VALUES ";
            for (int k = i; k < i + 500; ++k) {
                const std::string name = (k % 10 == 0 ? "www." + std::to_string(k % 7) : "www.") +
                                         "candidate-" + std::to_string(k) + zones[k % 6];
                sql += (k == i ? "('" : ", ('") + name + "', " +
                       (k % 20 == 1 ? "'" + yearEnd + "'" : std::string("NULL")) + ")";
            }
            ok = m_db.ExecuteSQL(sql) == DBR_OK;
        }
        ok = ok && m_db.ExecuteSQL("COMMIT") == DBR_OK &&
             m_db.ExecuteSQL("CREATE TABLE TempCopy AS SELECT * FROM [Temp]") == DBR_OK &&
             m_db.CountRows("Temp") == kRows;
        if (!ok) {
            m_error = "cannot fill Temp";
        }
    }

    bench::ScratchDatabase m_scratch;
    CDomainDatabase m_db;
    std::string m_error;
};

FilterDatabase& Database() {
    static FilterDatabase database;
    return database;
}

void RunPass(benchmark::State& state, const StFilter& filter) {
    FilterDatabase& database = Database();
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    std::int64_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!database.Restore()) {
            state.SkipWithError("cannot restore Temp");
            return;
        }
        state.ResumeTiming();
        if (database.Db().ApplyFilterRules("Temp", filter) != DBR_OK) {
            state.SkipWithError("the rule pass failed");
            return;
        }
        state.PauseTiming();
        removed = kRows - database.Db().CountRows("Temp");
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    state.counters["removed"] = static_cast<double>(removed);
}

// .com, .co.uk and .com.au kept; names starting with a digit, names with "-9" and names
// expiring more than a day ahead removed: about three rows in five go.
void BM_RulePassWithDeletes(benchmark::State& state) {
    FilterChoices choices;
    choices.zones = {true, false, false, true, false, true};
    choices.removeStartDigit = true;
    choices.removeContain = "-9";
    choices.expireMoreThan = 1;
    RunPass(state, MakeExecutionFilter(choices));
}

// Every rule set, none matching: each row read and tested, none deleted.
void BM_RulePassWithoutDeletes(benchmark::State& state) {
    StFilter filter;
    filter.RemoveStart = "ftp.";
    filter.RemoveEnd = ".xyz";
    filter.RemoveContain = "--";
    filter.RemoveExactly = "www.none";
    filter.RemoveNotContain = "candidate";
    filter.RemoveNotStart = "www.";
    RunPass(state, filter);
}

}  // namespace

BENCHMARK(BM_RulePassWithDeletes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RulePassWithoutDeletes)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();

#pragma once
// The soak itself: rounds of a keyword search, a crawl, a filter with a link-popularity pass
// started while it runs, a popularity pass of its own and a monitoring pass, all against the
// hostile web, with Stop pressed at random moments. This object plays the window's thread: it
// starts every batch, handles every posted 1124 and does all database work. After every batch
// it checks that the batch ended, that every domain the string stack accepted reached the
// tables, that no row changed that no job was asked to change, and at the end that the log
// holds the lines of the faults met.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "HostileWeb.h"
#include "SoakFrontEnd.h"
#include "SoakPages.h"
#include "TableReader.h"
#include "TempDir.h"

class CVexmoorDoc;

struct SoakOptions {
    std::uint32_t seed = 20240611;
    int seconds = 60;
    bool quiet = false;
};

class SoakScenario {
  public:
    explicit SoakScenario(const SoakOptions& options);
    ~SoakScenario();
    SoakScenario(const SoakScenario&) = delete;
    SoakScenario& operator=(const SoakScenario&) = delete;

    // Runs to the end of the budget (or the first failure); 0 when every check held.
    int Run();

    // Phase tags, as the web tallies its requests.
    enum Phase { kSearch = 1, kCrawl, kFilter, kPopularity, kMonitor };
    static constexpr int kPhases = 5;

  private:
    // What the starts of one batch may change: anything else must stay byte for byte.
    struct Scope {
        bool filter = false;             // any Temp row may go; RegAvailable may change
        std::set<std::string> measured;  // Temp rows whose engine columns may change
        std::set<std::string> dropped;   // Temp rows a popularity pass may delete
        bool monitoring = false;         // monitored Main rows' engine columns may change
    };
    struct Action {
        int atMs = 0;
        std::function<void()> run;
    };

    bool Setup();
    void SeedTables();
    void Housekeeping();
    void TrimTemp(std::size_t keep);
    void Round();
    void RunPhase(Phase phase, const std::function<void()>& start, std::vector<Action> actions,
                  int deadlineMs, int stopAtMs);

    // The window's side of message 1124: flush, then check that everything accepted before
    // the post is in the tables.
    void Pump();
    void Verify(std::size_t mark);
    void PressStop(bool atDeadline);
    void Probe();
    bool WaitNoLiveJobs(int ms);

    // Starts, as the pages call them.
    void StartSearch(bool forcePageFilter);
    void StartCrawl();
    void StartFilter();
    void StartPopularity(bool joining);
    void StartMonitoring();

    void CheckRows(const std::map<std::int64_t, TableReader::Row>& tempBefore,
                   const std::map<std::int64_t, TableReader::Row>& mainBefore);
    void CheckLog();
    void CheckCoverage();
    void Report() const;

    void Fail(const std::string& message);
    void Note(const std::string& message) const;
    bool Chance(int percent);
    int Pick(int lo, int hi);
    int RemainingMs() const;
    std::string Sql(const std::string& statement);

    SoakOptions options_;
    std::mt19937 rng_;
    std::chrono::steady_clock::time_point begin_;
    TempDir dir_;
    std::vector<std::string> mainDomains_;
    SoakPages pages_;
    HostileWeb web_;
    SoakFrontEnd frontEnd_;
    std::unique_ptr<CVexmoorDoc> doc_;
    std::unique_ptr<TableReader> reader_;

    // State of the batch being run.
    Phase phase_ = kSearch;
    Scope scope_;
    bool stopped_ = false;
    std::set<std::string> everAccepted_;  // lower-cased
    std::size_t verifiedUpTo_ = 0;
    std::set<std::string> allowedProbes_;

    // Figures.
    std::vector<std::string> failures_;
    int rounds_ = 0;
    std::array<int, kPhases + 1> batches_{};
    int joins_ = 0;
    int stopsRandom_ = 0;
    int stopsDeadline_ = 0;
    int probes_ = 0;
    int probesRefused_ = 0;
    int flushes_ = 0;
    std::uint64_t expected_ = 0;
    std::uint64_t found_ = 0;
    std::uint64_t excused_ = 0;
    std::uint64_t losses_ = 0;
    std::uint64_t rowsCompared_ = 0;
    std::map<std::string, int> logLines_;
};

/*
 * Drives one soak run against a local hostile web. Setup lays out an install folder, sends all
 * HTTP through the web's proxy, points every engine and directory at its own host there, and seeds
 * Main. Run then repeats rounds of five batches (search, crawl, filter, popularity, monitoring)
 * until the time budget is nearly spent. RunPhase starts each batch, fires timed side actions, may
 * press Stop, and pumps the front end's posts through Handle1124 and Verify; CheckRows then holds
 * the tables to what the batch's Scope allowed. At the end, CheckLog, the probe set and
 * CheckCoverage judge the whole run, and Report prints the counts.
 */
#include "SoakScenario.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "TestServices.h"
#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "db/FilterRules.h"
#include "jobs/CInternetSession.h"
#include "jobs/StHarvestJob.h"
#include "jobs/StPopularityJob.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<const char*, 7> kSearchEngines = {"MSN",    "Google",    "AOL",  "Altavista",
                                                       "Hotbot", "AllTheWeb", "Alexa"};
constexpr std::array<const char*, 3> kDirectories = {"Yahoo", "DMOZ", "LookSmart"};
constexpr std::array<const char*, 8> kProxyVariables = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                        "HTTPS_PROXY", "no_proxy",   "NO_PROXY",
                                                        "all_proxy",   "ALL_PROXY"};
// The columns a measurement writes: the ten engines and the sum of the seven search engines.
constexpr std::array<std::string_view, 11> kMeasuredColumns = {
    "MSN",   "Google", "AOL",   "Altavista", "Hotbot",   "AllTheWeb",
    "Alexa", "Total",  "Yahoo", "DMOZ",      "LookSmart"};

// Thread count written into the settings by Setup before the document exists.
constexpr int kThreads = 6;
// After Stop every job must be gone within this; it aborts transfers within a poll interval.
constexpr int kStopDrainMs = 20000;
// After the last JobFinished the thread itself ends at once.
constexpr int kEndDrainMs = 3000;
// A batch that no live job can end any more is hung after this.
constexpr int kHungMs = 3000;

// Each byte is passed to tolower as an unsigned char, so high bytes never arrive as negative
// values. Every key in everAccepted_ and in the scope sets goes through this function, so domain
// matches ignore case.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string LowerName(const char* name) {
    return Lower(name);
}

// Each byte outside printable ASCII becomes \xNN, so a tab turns into "\x09" and failure messages
// stay on one line. Four characters plus the terminator fit in hex.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out;
}

bool IsMeasuredColumn(std::string_view name) {
    return std::find(kMeasuredColumns.begin(), kMeasuredColumns.end(), name) !=
           kMeasuredColumns.end();
}

// A linear search by column name; a column the row lacks gives the empty string.
std::string CellOf(const TableReader::Row& row, std::string_view column) {
    for (const auto& [name, cell] : row.cells) {
        if (name == column) {
            return cell;
        }
    }
    return {};
}

const char* PhaseName(int phase) {
    switch (phase) {
        case SoakScenario::kSearch:
            return "search";
        case SoakScenario::kCrawl:
            return "crawl";
        case SoakScenario::kFilter:
            return "filter";
        case SoakScenario::kPopularity:
            return "popularity";
        case SoakScenario::kMonitor:
            return "monitoring";
        default:
            return "?";
    }
}

// Sixteen domains: entries 0-7 are the kept rows and 8-15 the watched rows, which SeedTables
// inserts by these indices.
std::vector<std::string> MakeMainDomains() {
    std::vector<std::string> domains;
    for (int i = 0; i < 8; ++i) {
        domains.push_back("www.kept" + std::to_string(i) + ".soakrows.com");
    }
    for (int i = 0; i < 8; ++i) {
        domains.push_back("watched" + std::to_string(i) + ".soakrows.net");
    }
    return domains;
}

// "Google" becomes "google.soak", the same naming Setup writes into the Engines table, so
// SoakPages recognises these hosts as engines.
std::vector<std::string> EngineHosts() {
    std::vector<std::string> hosts;
    for (const char* name : kSearchEngines) {
        hosts.push_back(LowerName(name) + ".soak");
    }
    for (const char* name : kDirectories) {
        hosts.push_back(LowerName(name) + ".soak");
    }
    return hosts;
}

}  // namespace

// rng_ gets the seed mixed with a fixed constant, so the scenario's choices and the web's choices
// differ yet both repeat with the seed. pages_ receives mainDomains_ as its known domains, so
// result pages sometimes link to rows that Main already holds.
SoakScenario::SoakScenario(const SoakOptions& options)
    : options_(options),
      rng_(options.seed ^ 0x5eed5eedu),
      begin_(Clock::now()),
      mainDomains_(MakeMainDomains()),
      pages_(EngineHosts(), mainDomains_),
      web_(options.seed, pages_) {}

// The jobs are stopped first, then the reader and the document are released, and only after that
// is the web shut down, so the document goes away before its server does.
SoakScenario::~SoakScenario() {
    if (doc_) {
        doc_->StopAndWait(std::chrono::milliseconds(kStopDrainMs));
    }
    reader_.reset();
    doc_.reset();
    web_.Shutdown();
    unsetenv("http_proxy");
}

// ---------------------------------------------------------------- helpers

void SoakScenario::Fail(const std::string& message) {
    // Every failure is kept, and Report counts them all; only the printing stops after the
    // twentieth.
    failures_.push_back(message);
    if (failures_.size() > 20) {
        return;  // counted; the first ones tell the story
    }
    std::cerr << "soak: FAILED (seed " << options_.seed << ", " << PhaseName(phase_) << " of round "
              << rounds_ << "): " << message << "\n";
}

void SoakScenario::Note(const std::string& message) const {
    if (!options_.quiet) {
        std::cout << message << "\n";
    }
}

bool SoakScenario::Chance(int percent) {
    return Pick(0, 99) < percent;
}

int SoakScenario::Pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

// Milliseconds left: seconds × 1000 minus the time since construction. The value turns negative
// once the budget is spent.
int SoakScenario::RemainingMs() const {
    const auto used =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin_).count();
    return static_cast<int>(options_.seconds * 1000LL - used);
}

// A failed statement is recorded, but it is still returned, so the caller carries on.
std::string SoakScenario::Sql(const std::string& statement) {
    if (doc_->DomainDB()->ExecuteSQL(statement) != DBR_OK) {
        Fail("statement failed: " + statement);
    }
    return statement;
}

// ---------------------------------------------------------------- set-up

bool SoakScenario::Setup() {
    // Proxy variables of both cases are cleared first, so only the http_proxy set below steers the
    // jobs' traffic.
    for (const char* name : kProxyVariables) {
        unsetenv(name);
    }
    std::string error;
    if (!PrepareInstallFolder(dir_.path(), error)) {
        Fail("cannot lay out the install folder: " + error);
        return false;
    }
    g_strInstallPath = dir_.path();
    // Short time-outs, so that stalls end: 1 s connects, 1-3 s without data.
    SetSettingTimeout(1);
    SetSettingThreads(kThreads);
    InitInternet();
    if (!web_.Start()) {
        Fail("the hostile web cannot listen on 127.0.0.1");
        return false;
    }
    // From here on, every HTTP request of the jobs goes through the local web's proxy, which
    // answers by host.
    setenv("http_proxy", web_.ProxyUrl().c_str(), 1);

    doc_ = std::make_unique<CVexmoorDoc>(&frontEnd_);
    if (!doc_->OnNewDocument() || doc_->DomainDB() == nullptr || !doc_->DomainDB()->IsOpen()) {
        Fail("the document cannot open its database");
        return false;
    }
    ServicesConfig services = TestServices();
    services.RegistrarBase = "http://" + std::string(SoakPages::kRegistrarHost) + "/";
    doc_->SetServices(services);

    // Every engine and directory asks the hostile web, each on a host of its own.
    for (const char* name : kSearchEngines) {
        const std::string host = LowerName(name) + ".soak";
        // Each search engine reads its count after a different marker: Google after "of about ",
        // AOL after "Page ", and the rest after "Results: ". These are the three numbers CountPage
        // prints. Xstart 11 and Xstep 10 fill !X on the following result pages.
        const std::string searchFor = std::string(name) == "Google" ? "of about "
                                      : std::string(name) == "AOL"  ? "Page "
                                                                    : "Results: ";
        Sql("UPDATE [Engines] SET Site='" + host + "', Query='http://" + host +
            "/search?q=!K', QueryNext='http://" + host +
            "/search?q=!K&first=!X', Xstart=11, Xstep=10, QueryListed='http://" + host +
            "/listed?q=!K', ListedSearchFor='Listed:', QueryLinkTo='http://" + host +
            "/link?q=!K', SearchFor='" + searchFor +
            "', SearchForNum=1, LinkToResPos=0 WHERE Name='" + name + "'");
    }
    for (const char* name : kDirectories) {
        const std::string host = LowerName(name) + ".soak";
        // DMOZ gets "!No results" and the other directories get "Listed:", the two texts
        // ListedPage writes.
        const std::string listed = std::string(name) == "DMOZ" ? "!No results" : "Listed:";
        Sql("UPDATE [Engines] SET Site='" + host + "', Query='http://" + host +
            "/search?q=!K', QueryNext='', QueryListed='http://" + host +
            "/listed?q=!K', ListedSearchFor='" + listed + "' WHERE Name='" + name + "'");
    }
    // The UPDATEs change only the table; LoadEngines reads it back so that the document uses the
    // new hosts.
    if (doc_->DomainDB()->LoadEngines() != DBR_OK) {
        Fail("the engine table cannot be loaded");
        return false;
    }
    SeedTables();
    // The reader opens the database file by its path, apart from the document's own handle, and
    // every row check goes through it.
    reader_ = std::make_unique<TableReader>(doc_->DomainDB()->DatabasePath());
    if (!reader_->ok()) {
        Fail("cannot read the database file: " + reader_->error());
        return false;
    }
    return failures_.empty();
}

void SoakScenario::SeedTables() {
    // Main: rows kept out of monitoring (no job may ever touch them) and monitored rows with
    // some engines measured already.
    for (int i = 0; i < 8; ++i) {
        // Kept row i holds MSN = 3i, Google = 100 + i, and Total = 4i + 100, their sum; row 2, for
        // example, has 6, 102 and 108. Monitoring 0 keeps these rows out of monitoring, so
        // CheckRows lets them change only in measured columns, and only while monitoring ran.
        Sql("INSERT INTO [Main] (URL, MSN, Google, Total, Yahoo, RegAvailable, ExpiryDate, "
            "Monitoring, Notes) VALUES ('" +
            mainDomains_[static_cast<std::size_t>(i)] + "', " + std::to_string(i * 3) + ", " +
            std::to_string(100 + i) + ", " + std::to_string(i * 3 + 100 + i) +
            ", 1, 0, 'March 03, 2031', 0, 'kept row " + std::to_string(i) + "')");
    }
    for (int i = 0; i < 8; ++i) {
        // Watched rows mix measured and unmeasured (-1) engines. MSN is -1 only in row 7, Yahoo is
        // -1 in the odd rows, and AOL is 5 in rows 0, 3 and 6.
        const std::string msn = i == 7 ? "-1" : std::to_string(10 + i);
        const std::string yahoo = i % 2 == 0 ? "1" : "-1";
        const std::string aol = i % 3 == 0 ? "5" : "-1";
        Sql("INSERT INTO [Main] (URL, MSN, AOL, Yahoo, Monitoring, Notes) VALUES ('" +
            mainDomains_[static_cast<std::size_t>(8 + i)] + "', " + msn + ", " + aol + ", " +
            yahoo + ", 1, 'watched row')");
    }
}

// Shuffles the list, then cuts it to the surplus: with 300 rows and keep 140, 160 random rows go
// through the document's own delete path. With keep rows or fewer, nothing is deleted.
void SoakScenario::TrimTemp(std::size_t keep) {
    // Temp at a size a filter pass gets through within a batch, as the user's Delete would.
    std::vector<std::string> urls = reader_->Urls("Temp");
    if (urls.size() > keep) {
        std::shuffle(urls.begin(), urls.end(), rng_);
        urls.resize(urls.size() - keep);
        doc_->DeleteSelected("Temp", urls);
    }
}

void SoakScenario::Housekeeping() {
    TrimTemp(140);
    // A few rows of Temp with values no harvest writes: only a job asked to may change them.
    for (int i = 0; i < 3; ++i) {
        const std::string url =
            "www.r" + std::to_string(rounds_) + "n" + std::to_string(i) + ".soaktemp.com";
        // Total is the sum of the measured counts: MSN's alone here.
        const std::string msn = std::to_string(Pick(0, 50));
        Sql("INSERT INTO [Temp] (URL, MSN, Google, Total, RegAvailable, ExpiryDate, Notes) "
            "VALUES ('" +
            url + "', " + msn + ", -1, " + msn + ", 0, 'June 01, 2030', 'temp row')");
    }
}

// ---------------------------------------------------------------- running

int SoakScenario::Run() {
    // After a failed Setup no round runs, but Report still prints and Run returns 1.
    if (Setup()) {
        Note("soak: seed " + std::to_string(options_.seed) + ", " +
             std::to_string(options_.seconds) + " s, install folder " + dir_.path());
        // The loop ends at the first failure or when under 2 s of the budget remain; Round checks
        // the same thing between its batches.
        while (failures_.empty() && RemainingMs() > 2000) {
            ++rounds_;
            Round();
        }
        if (doc_ && reader_) {
            // Once every job is stopped, the remaining posts are pumped, and one last Handle1124
            // flushes the commands of jobs that ended after the last post. Verify then checks
            // every domain accepted up to now.
            if (!doc_->StopAndWait(std::chrono::milliseconds(kStopDrainMs))) {
                Fail("job threads still alive at the end");
            }
            Pump();
            doc_->Handle1124();
            Verify(frontEnd_.Accepted());
            CheckLog();
            // A probe keyword seen by an engine must be one that Probe judged allowed; any other
            // shows a refused start still went out.
            for (const std::string& probe : pages_.SeenProbes()) {
                if (allowedProbes_.count(probe) == 0) {
                    Fail("a search started while a batch ran reached an engine: " + probe);
                }
            }
            CheckCoverage();
        }
    }
    Report();
    return failures_.empty() ? 0 : 1;
}

void SoakScenario::Round() {
    Housekeeping();
    // The first round runs every job to its end; later ones press Stop at random moments.
    const bool calm = rounds_ == 1;
    // Returns -1 (no Stop) in the calm round; otherwise, with the given chance, a random moment in
    // [0, latestMs].
    const auto stopAt = [&](int percent, int latestMs) {
        return !calm && Chance(percent) ? Pick(0, latestMs) : -1;
    };

    // Search batch: a probe after 50-1500 ms and, at 200-2000 ms, a monitoring start that joins
    // the running batch with a 30% chance decided now.
    RunPhase(
        kSearch, [&] { StartSearch(calm); },
        {{Pick(50, 1500), [&] { Probe(); }},
         {Pick(200, 2000),
          [&, join = Chance(30)] {
              if (join) {
                  ++joins_;
                  StartMonitoring();
              }
          }}},
        8000, stopAt(30, 3000));
    if (!failures_.empty() || RemainingMs() < 2000) {
        return;
    }
    RunPhase(
        kCrawl, [&] { StartCrawl(); }, {{Pick(50, 1500), [&] { Probe(); }}}, 8000,
        stopAt(30, 3000));
    if (!failures_.empty() || RemainingMs() < 2000) {
        return;
    }
    TrimTemp(200);
    // Filter batch, with a popularity start always joining it after 100-2500 ms.
    RunPhase(
        kFilter, [&] { StartFilter(); },
        {{Pick(50, 1200), [&] { Probe(); }},
         {Pick(100, 2500),
          [&] {
              ++joins_;
              StartPopularity(true);
          }}},
        10000, stopAt(30, 4000));
    if (!failures_.empty() || RemainingMs() < 2000) {
        return;
    }
    RunPhase(
        kPopularity, [&] { StartPopularity(false); }, {{Pick(50, 1500), [&] { Probe(); }}}, 8000,
        stopAt(25, 3000));
    if (!failures_.empty() || RemainingMs() < 2000) {
        return;
    }
    RunPhase(
        kMonitor, [&] { StartMonitoring(); }, {{Pick(50, 1000), [&] { Probe(); }}}, 8000,
        stopAt(25, 2000));
}

void SoakScenario::RunPhase(Phase phase, const std::function<void()>& start,
                            std::vector<Action> actions, int deadlineMs, int stopAtMs) {
    // Per-batch state: scope_ collects what this batch's starts may change, and stopped_ records
    // whether Stop was pressed.
    phase_ = phase;
    ++batches_[phase];
    scope_ = Scope{};
    stopped_ = false;
    // Snapshots taken before the start, for CheckRows afterwards.
    const auto tempBefore = reader_->Rows("Temp");
    const auto mainBefore = reader_->Rows("Main");
    web_.SetPhase(phase);
    // The time limit is clamped to the remaining budget but never falls below 1500 ms. With 3000
    // ms remaining, 8000 becomes 3000; with 900 remaining, it becomes 1500.
    deadlineMs = std::max(1500, std::min(deadlineMs, RemainingMs()));
    // Sorting runs the actions in time order whatever order they were listed in, and the loop
    // below relies on that.
    std::sort(actions.begin(), actions.end(),
              [](const Action& a, const Action& b) { return a.atMs < b.atMs; });
    if (!actions.empty()) {
        // Every start of the batch comes before its time limit.
        deadlineMs = std::max(deadlineMs, actions.back().atMs + 1000);
    }

    const auto t0 = Clock::now();
    const auto elapsed = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    };
    start();
    std::size_t next = 0;
    bool stopPressed = false;
    int idleSince = -1;  // when the batch was first seen busy with no job thread alive
    // Each pass runs the actions now due, presses the random Stop, and pumps the posts. Once every
    // action has run, it ends the batch or watches for a hang. Past the time limit it presses
    // Stop; otherwise it waits up to 10 ms for a post.
    for (;;) {
        while (next < actions.size() && elapsed() >= actions[next].atMs) {
            actions[next++].run();
        }
        if (!stopPressed && stopAtMs >= 0 && elapsed() >= stopAtMs) {
            stopPressed = true;
            PressStop(false);
        }
        Pump();
        if (next == actions.size()) {
            if (!doc_->IsBusy()) {
                // A batch ended by Stop gets the longer drain, as its jobs still have to abort
                // their transfers.
                const int bound = stopped_ ? kStopDrainMs : kEndDrainMs;
                if (!WaitNoLiveJobs(bound)) {
                    Fail(std::to_string(doc_->LiveJobs()) + " job thread(s) still running " +
                         std::to_string(bound) + " ms after the batch ended" +
                         (stopped_ ? " by Stop" : ""));
                    PressStop(false);
                    WaitNoLiveJobs(kStopDrainMs);
                }
                break;
            }
            // Busy with no live job thread: the first such pass starts the hang clock, and the
            // batch fails after kHungMs; any live job resets the clock.
            if (doc_->LiveJobs() == 0) {
                if (idleSince < 0) {
                    idleSince = elapsed();
                } else if (elapsed() - idleSince > kHungMs) {
                    Fail("the batch never ended: no job thread alive for " +
                         std::to_string(kHungMs) + " ms, yet the document is busy");
                    PressStop(false);
                    continue;
                }
            } else {
                idleSince = -1;
            }
        }
        // Past the time limit and still busy: a Stop counted as a deadline stop, apart from the
        // random ones.
        if (elapsed() >= deadlineMs && doc_->IsBusy()) {
            PressStop(true);
            continue;
        }
        frontEnd_.WaitForPost(10);
    }
    // What the next batch's 1124 would write: the commands of jobs that ended after the last
    // post. Everything accepted must now be in the tables.
    Pump();
    doc_->Handle1124();
    ++flushes_;
    Verify(frontEnd_.Accepted());
    CheckRows(tempBefore, mainBefore);
    // No domain may sit in Temp and Main at once.
    for (const std::string& url : reader_->Duplicates()) {
        Fail("domain held twice by Temp and Main: " + Printable(url));
    }
    Note("  " + std::string(PhaseName(phase)) + (stopped_ ? " (stopped)" : "") + ": " +
         std::to_string(elapsed()) + " ms, " + std::to_string(frontEnd_.Accepted()) +
         " accepted so far, " + std::to_string(web_.Requests()) + " requests");
}

// Polls every 5 ms and pumps the posts meanwhile, so flushes keep being verified in order. The
// last check after the deadline still catches a job that ended at the final moment.
bool SoakScenario::WaitNoLiveJobs(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        Pump();
        if (doc_->LiveJobs() == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return doc_->LiveJobs() == 0;
}

void SoakScenario::Pump() {
    // Each mark is the number of domains accepted before its post. The flush of that post must
    // apply all of them, so each mark is verified right after its own Handle1124.
    for (const std::size_t mark : frontEnd_.TakePosts()) {
        doc_->Handle1124();
        ++flushes_;
        Verify(mark);
    }
}

void SoakScenario::Verify(std::size_t mark) {
    // Only domains not yet checked, in [verifiedUpTo_, mark): marks 12 and then 30 check domains
    // 0-11 and then 12-29. max keeps the bound from moving back.
    const std::vector<std::string> domains = frontEnd_.AcceptedRange(verifiedUpTo_, mark);
    verifiedUpTo_ = std::max(verifiedUpTo_, mark);
    for (const std::string& domain : domains) {
        const std::string key = Lower(domain);
        everAccepted_.insert(key);
        // A domain that a filter or popularity start of this batch had in its list may have
        // been deleted by it, legitimately.
        if (scope_.dropped.count(key) != 0) {
            // A dropped domain that is gone counts as excused; one still present falls through and
            // is counted as expected and found.
            if (!reader_->Present(domain)) {
                ++excused_;
                continue;
            }
        }
        ++expected_;
        if (reader_->Present(domain)) {
            ++found_;
        } else {
            ++losses_;
            Fail(
                "domain accepted by the string stack before the 1124 is in neither table after "
                "its flush: " +
                Printable(domain));
        }
    }
}

// Stop must leave the document idle at once, with the stopped progress text showing, while its
// jobs may still be winding down.
void SoakScenario::PressStop(bool atDeadline) {
    doc_->Stop();
    stopped_ = true;
    ++(atDeadline ? stopsDeadline_ : stopsRandom_);
    if (doc_->IsBusy()) {
        Fail("the document is still busy right after Stop");
    }
    if (doc_->ProgressText() != " Progress: stoped ") {
        Fail("progress text after Stop is '" + doc_->ProgressText() + "'");
    }
}

void SoakScenario::Probe() {
    ++probes_;
    const std::string keyword = std::string(SoakPages::kProbePrefix) + std::to_string(probes_);
    // Busy state and post count are read before the start, so the check below can tell whether the
    // batch ended in between.
    const bool busy = doc_->IsBusy();
    const std::size_t before = frontEnd_.Posts1124();
    auto request = std::make_unique<StHarvestJob>();
    request->strStartAddress = "www.";
    request->strKeyword = keyword;
    request->pStrEngines = {"MSN"};
    doc_->StartFindDomains(std::move(request));
    // Refused only when the batch was running all along; a batch that ended in between (it
    // posted its 1124 meanwhile) lets the search start, as it should.
    if (busy && frontEnd_.Posts1124() == before) {
        ++probesRefused_;
    } else {
        allowedProbes_.insert(keyword);
    }
}

// ---------------------------------------------------------------- the starts

void SoakScenario::StartSearch(bool forcePageFilter) {
    // Two or three random search engines, and nPages from 0 to 3.
    std::vector<std::string> engines(kSearchEngines.begin(), kSearchEngines.end());
    std::shuffle(engines.begin(), engines.end(), rng_);
    engines.resize(static_cast<std::size_t>(Pick(2, 3)));
    auto request = std::make_unique<StHarvestJob>();
    request->strStartAddress = "www.";
    request->strKeyword = "old parts " + std::to_string(Pick(1, 99));
    request->pStrEngines = engines;
    request->nPages = Pick(0, 3);
    // The calm round always keeps pages with "vintage". Otherwise 40% of searches filter pages,
    // 60% of those keeping "vintage" and the rest dropping pages with "closed", words that
    // SitePage writes.
    if (forcePageFilter || Chance(40)) {
        if (Chance(60) || forcePageFilter) {
            request->strPageIncluding = "vintage";
        } else {
            request->strPageExcluding = "closed";
        }
    }
    doc_->StartFindDomains(std::move(request));
}

void SoakScenario::StartCrawl() {
    auto request = std::make_unique<StHarvestJob>();
    // Candidate needs a generator of its own; seeding a local one from rng_ keeps the start
    // address tied to the run's seed.
    std::mt19937 hostRng(static_cast<std::uint32_t>(Pick(0, 1 << 30)));
    request->strStartAddress = pages_.Candidate(hostRng);
    if (request->strStartAddress.size() <= 4) {
        request->strStartAddress = "www.start.com";
    }
    request->nPages = 2;  // three levels: the start page, its hosts, and theirs
    doc_->StartFindDomains(std::move(request));
}

void SoakScenario::StartFilter() {
    auto filter = std::make_unique<StFilter>();
    // Each zone is kept with a 75% chance, each entry ending in a comma; ".de" is never in the
    // list. If none is kept, the list is ".com," alone.
    for (const char* zone : {".com,", ".net,", ".org,", ".co.uk,", ".info,"}) {
        if (Chance(75)) {
            filter->Zone += zone;
        }
    }
    if (filter->Zone.empty()) {
        filter->Zone = ".com,";
    }
    filter->RemoveStatus = kStateCantFindServer | kStateConnectionReset;
    if (Chance(50)) {
        filter->RemoveStatus |= kStateUrlRedirect;
    }
    if (Chance(30)) {
        filter->RemoveStatus |= kStateCantConnect;
    }
    filter->EliminateRegistered = 1;
    // The listing test goes to Yahoo in a quarter of the filters, to DMOZ in another quarter, and
    // to no engine in the remaining half.
    const int listed = Pick(0, 3);
    if (listed == 0) {
        filter->pStrEngines = {"Yahoo"};
    } else if (listed == 1) {
        filter->pStrEngines = {"DMOZ"};
    }
    filter->nEngines = static_cast<int>(filter->pStrEngines.size());
    // Every row of Temp is in the filter's hands: the rule pass and the threads may delete it.
    scope_.filter = true;
    // Every Temp URL goes into dropped, so Verify excuses any accepted domain that is gone after
    // the filter.
    for (const std::string& url : reader_->Urls("Temp")) {
        scope_.dropped.insert(Lower(url));
    }
    doc_->StartFilter(std::move(filter));
}

void SoakScenario::StartPopularity(bool joining) {
    std::vector<std::string> names;
    for (const char* name : kSearchEngines) {
        names.push_back(name);
    }
    for (const char* name : kDirectories) {
        names.push_back(name);
    }
    std::shuffle(names.begin(), names.end(), rng_);
    // Two to four of the ten engines and directories, in random order.
    names.resize(static_cast<std::size_t>(Pick(2, 4)));
    auto record = std::make_unique<StPopularityJob>();
    record->pStrEngines = names;
    const bool deleteLess = Chance(25);
    record->bDeleteLess = deleteLess ? 1 : 0;
    record->nDeleteLess = deleteLess ? Pick(1, 500) : 1;

    PopularityScope scope = PopularityScope::All;
    std::vector<std::string> selected;
    std::vector<std::string> measured;
    // Kind 0 measures a random half of Temp, the selected rows. Kind 1 measures Temp rows where
    // the first chosen engine is still -1. Kind 2, only for a joining start, measures all of Temp.
    const int kind = Pick(0, joining ? 2 : 1);
    if (kind == 0) {
        scope = PopularityScope::Selected;
        selected = reader_->Urls("Temp");
        std::shuffle(selected.begin(), selected.end(), rng_);
        selected.resize(selected.size() / 2);
        measured = selected;
    } else if (kind == 1) {
        scope = PopularityScope::NotAnalyzed;
        measured = reader_->Urls("Temp", " WHERE " + names.front() + "=-1");
    } else {
        measured = reader_->Urls("Temp");
    }
    // Measured rows may change in their measured columns; with bDeleteLess set, they may also
    // vanish.
    for (const std::string& url : measured) {
        scope_.measured.insert(Lower(url));
        if (deleteLess) {
            scope_.dropped.insert(Lower(url));
        }
    }
    doc_->StartPopularity(std::move(record), scope, selected);
}

void SoakScenario::StartMonitoring() {
    // Lets CheckRows accept changes to measured columns in monitored Main rows.
    scope_.monitoring = true;
    doc_->StartMonitoring();
}

// ---------------------------------------------------------------- checks

void SoakScenario::CheckRows(const std::map<std::int64_t, TableReader::Row>& tempBefore,
                             const std::map<std::int64_t, TableReader::Row>& mainBefore) {
    const auto tempAfter = reader_->Rows("Temp");
    const auto mainAfter = reader_->Rows("Main");

    const auto compare = [&](const char* table, const TableReader::Row& before,
                             const TableReader::Row& after, bool measured, bool marked) {
        ++rowsCompared_;
        // Cells are compared by position, up to the shorter row, and the column name is taken from
        // the row as it was before.
        for (std::size_t c = 0; c < before.cells.size() && c < after.cells.size(); ++c) {
            const std::string& column = before.cells[c].first;
            if (before.cells[c].second == after.cells[c].second) {
                continue;
            }
            // Allowed changes: measured columns of rows in scope, and RegAvailable of Temp rows
            // while a filter ran.
            if ((measured && IsMeasuredColumn(column)) || (marked && column == "RegAvailable")) {
                continue;
            }
            Fail(std::string("column ") + column + " of " + table + " row " +
                 Printable(before.url) +
                 " changed though no job of the batch was asked to change it");
        }
    };

    for (const auto& [id, before] : tempBefore) {
        const std::string key = Lower(before.url);
        const bool measured = scope_.measured.count(key) != 0;
        const auto it = tempAfter.find(id);
        if (it == tempAfter.end()) {
            // A vanished Temp row is excused when a filter ran or when the row was in dropped.
            if (!scope_.filter && scope_.dropped.count(key) == 0) {
                Fail("Temp row " + Printable(before.url) +
                     " vanished though no job of the batch could delete it");
            }
            continue;
        }
        compare("Temp", before, it->second, measured, scope_.filter);
    }
    for (const auto& [id, after] : tempAfter) {
        // A Temp row that is new must be a domain the front end accepted at some point in the run.
        if (tempBefore.count(id) == 0 && everAccepted_.count(Lower(after.url)) == 0) {
            Fail("Temp row " + Printable(after.url) + " appeared though no job found it");
        }
    }
    for (const auto& [id, before] : mainBefore) {
        const auto it = mainAfter.find(id);
        if (it == mainAfter.end()) {
            Fail("Main row " + Printable(before.url) + " vanished");
            continue;
        }
        // Cells are a type tag and the stored text: "10" is the integer 0.
        const bool monitored = scope_.monitoring && CellOf(before, "Monitoring") != "10";
        // Main rows may change only in measured columns of monitored rows while monitoring ran,
        // and Main may neither gain nor lose rows.
        compare("Main", before, it->second, monitored, false);
    }
    for (const auto& [id, after] : mainAfter) {
        if (mainBefore.count(id) == 0) {
            Fail("Main row " + Printable(after.url) + " appeared during a batch");
        }
    }
}

void SoakScenario::CheckLog() {
    std::ifstream in(dir_.file("log.dat"), std::ios::binary);
    std::string line;
    int readReset = 0;
    int readTimeout = 0;
    while (std::getline(in, line)) {
        const auto has = [&line](std::string_view text) {
            return line.find(text) != std::string::npos;
        };
        static constexpr std::array<std::string_view, 7> kReaders = {
            "CSearchDomains ", "CSearchDomains2 ", "CAnalyzePages ", "CFilterLinks ",
            "CLinksPopular ",  "CLinksMonitor ",   "CLinksUpdate "};
        bool read = false;
        for (const std::string_view reader : kReaders) {
            // A read-error line names one of seven job classes. It is counted under the class name
            // with its trailing space removed, so "CFilterLinks " becomes "read error
            // CFilterLinks".
            if (has(" Exception in ReadString of " + std::string(reader))) {
                ++logLines_["read error " + std::string(reader.substr(0, reader.size() - 1))];
                read = true;
            }
        }
        const std::string lower = Lower(line);
        // A read error whose text mentions "reset" counts toward resets; "timed out" or "transfer
        // closed" counts toward stalls.
        if (read && lower.find("reset") != std::string::npos) {
            ++readReset;
        }
        if (read && (lower.find("timed out") != std::string::npos ||
                     lower.find("transfer closed") != std::string::npos)) {
            ++readTimeout;
        }
        if (has("CInternetException in CAnalyzePages ")) {
            ++logLines_["open error CAnalyzePages"];
        }
        // A line with " attempt " that is not a read error counts as a CLinksPopular open error.
        if (has(" attempt ") && !read) {
            ++logLines_["open error CLinksPopular"];
        }
        if (has("Command dropped at flush")) {
            ++logLines_["command dropped"];
            Fail("the log reports a command dropped at a flush: " + Printable(line));
        }
        if (has("Caught unknown exception!")) {
            ++logLines_["unknown exception"];
            Fail("the log reports an exception in a job");
        }
    }

    // Which requests were read by jobs that log a broken read (the filter's look at a site
    // logs only in one case), and which by jobs that log a page that never opened (page tests,
    // the only readers of sites during a search, and the popularity threads).
    const auto sum = [&](WebFault fault, FaultEffect effect, auto&& counts) {
        std::uint64_t total = 0;
        for (int phase = 1; phase <= kPhases; ++phase) {
            for (int r = 0; r < kWebRoutes; ++r) {
                const auto route = static_cast<WebRoute>(r);
                if (counts(phase, route)) {
                    total += web_.Count(phase, route, fault, effect);
                }
            }
        }
        return total;
    };
    // Reads of sites in the filter phase are left out; every other route in every phase logs a
    // broken read.
    const auto readLogged = [](int phase, WebRoute route) {
        return !(phase == kFilter && route == WebRoute::kSite);
    };
    const auto openLogged = [](int phase, WebRoute route) {
        return (phase == kSearch && route == WebRoute::kSite) ||
               (phase == kPopularity &&
                (route == WebRoute::kLinkCount || route == WebRoute::kListed));
    };
    // Faults the web injected where the job reading that route writes a log line, summed over all
    // phases.
    const std::uint64_t resetReads = sum(WebFault::kReset, FaultEffect::kReadFails, readLogged);
    const std::uint64_t stallReads = sum(WebFault::kStall, FaultEffect::kReadFails, readLogged);
    const std::uint64_t openFailures =
        sum(WebFault::kReset, FaultEffect::kOpenFails, openLogged) +
        sum(WebFault::kStall, FaultEffect::kOpenFails, openLogged) +
        sum(WebFault::kRedirectLoop, FaultEffect::kOpenFails, openLogged);
    // One fault may coincide with a Stop, which ends its read without a log line: two or more
    // must leave at least one.
    if (resetReads >= 2 && readReset == 0) {
        Fail(std::to_string(resetReads) +
             " pages reset in the middle left no read-error line in the log");
    }
    if (stallReads >= 2 && readTimeout == 0) {
        Fail(std::to_string(stallReads) +
             " pages stalled in the middle left no read-error line "
             "in the log");
    }
    // Either of the two open-error kinds is enough.
    if (openFailures >= 2 &&
        logLines_["open error CAnalyzePages"] + logLines_["open error CLinksPopular"] == 0) {
        Fail(std::to_string(openFailures) +
             " pages that never opened left no open-error line "
             "in the log");
    }
    logLines_["read error (reset)"] = readReset;
    logLines_["read error (stall)"] = readTimeout;
}

void SoakScenario::CheckCoverage() {
    // A run of this length must have met every fault and every job; a shorter one only says so.
    const bool required = options_.seconds >= 45;
    const auto lacking = [&](const std::string& what) {
        if (required) {
            Fail("the run never exercised " + what);
        } else {
            Note("soak: this short run never exercised " + what);
        }
    };
    const auto faults = web_.Faults();
    // Kind 0, which Report lists as proper pages, must appear too.
    for (int kind = 0; kind < kWebFaultKinds; ++kind) {
        if (faults[static_cast<std::size_t>(kind)] == 0) {
            lacking(std::string("fault ") + WebFaultName(static_cast<WebFault>(kind)));
        }
    }
    // Each job is judged by a route it must request in its own phase; the crawl, for example,
    // counts through site requests during kCrawl.
    const std::array<std::pair<const char*, std::pair<int, WebRoute>>, 6> jobs = {{
        {"the keyword search", {kSearch, WebRoute::kSearch}},
        {"the page test", {kSearch, WebRoute::kSite}},
        {"the crawl", {kCrawl, WebRoute::kSite}},
        {"the filter's registration test", {kFilter, WebRoute::kRegistrar}},
        {"the popularity threads", {kPopularity, WebRoute::kLinkCount}},
        {"the monitoring threads", {kMonitor, WebRoute::kLinkCount}},
    }};
    for (const auto& [name, where] : jobs) {
        if (web_.RouteRequests(where.first, where.second) == 0) {
            lacking(name);
        }
    }
}

void SoakScenario::Report() const {
    std::ostringstream out;
    const auto ran =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin_).count();
    out << "soak: seed " << options_.seed << ", budget " << options_.seconds << " s, ran "
        << ran / 1000.0 << " s\n";
    out << "  rounds " << rounds_ << ", batches "
        << (batches_[1] + batches_[2] + batches_[3] + batches_[4] + batches_[5]);
    for (int phase = 1; phase <= kPhases; ++phase) {
        out << (phase == 1 ? " (" : ", ") << PhaseName(phase) << " " << batches_[phase];
    }
    out << "), starts joining a running batch " << joins_ << "\n";
    out << "  stops pressed " << stopsRandom_ + stopsDeadline_ << " (at random " << stopsRandom_
        << ", at a batch's time limit " << stopsDeadline_ << "), searches tried during a batch "
        << probes_ << " (refused " << probesRefused_ << "), flushes " << flushes_ << "\n";
    out << "  requests served " << web_.Requests() << ", faults injected:";
    const auto faults = web_.Faults();
    // Starts at 1, because kind 0 is printed separately as the proper pages.
    for (int kind = 1; kind < kWebFaultKinds; ++kind) {
        out << " " << WebFaultName(static_cast<WebFault>(kind)) << " "
            << faults[static_cast<std::size_t>(kind)];
    }
    out << " (proper pages " << faults[0] << ")\n";
    out << "  results: domains accepted " << frontEnd_.Accepted() << ", expected in the tables "
        << expected_ << ", found " << found_ << ", deleted by a filter or popularity pass "
        << excused_ << "; rows compared " << rowsCompared_ << "\n";
    out << "  log lines:";
    for (const auto& [what, count] : logLines_) {
        out << " " << what << " " << count << ";";
    }
    out << "\n";
    out << "  losses: " << losses_ << "\n";
    if (failures_.empty()) {
        out << "soak: PASSED\n";
    } else {
        out << "soak: FAILED, " << failures_.size() << " check(s); first: " << failures_.front()
            << "\n";
    }
    std::cout << out.str();
}

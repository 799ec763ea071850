// kestrova-cli killed with SIGKILL while it writes the domains of a keyword search into its
// database, round after round. The fake engine's result page links 100,000 distinct hosts:
// the string stack is flushed once when it comes near its capacity (at least 98,001 commands,
// in push order) and once more with the rest when the batch ends. After every kill the
// database must pass SQLite's integrity check and open through CDomainDatabase, hold either
// none or all of each flush and keep every flush that had committed, and a rerun of the same
// search on it must finish the job.
//
// The kills are aimed from outside: a flush is one write transaction, which holds SQLite's
// WAL write lock, a byte-range lock on the -shm file that this process can see (WalWatch), and
// a checkpoint holds the checkpoint lock the same way. An unkilled run first shows when the
// flushes and checkpoints run and how far the -wal file grows; each round then kills at a
// random point from the first flush's start to the program's end, at a random point of the
// first commit's writes to the -wal file, inside the second flush or inside the checkpoint.
//
//     kestrova_crash_test --rounds 50 [--seed N]

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliChild.h"
#include "FakeServer.h"
#include "RequestTarget.h"
#include "TempDir.h"
#include "WalWatch.h"
#include "db/CDomainDatabase.h"
#include "db/DbResult.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDomains = 100000;
// The stack asks for its flush when it holds 98,001 commands; the search may push more before
// the flush takes them.
constexpr int kFirstFlushMin = 98001;
constexpr int kLinksPerLine = 100;  // the page fetch keeps 10,000 lines
constexpr auto kRunLimit = std::chrono::seconds(60);
const std::string kPageTarget = "engine.test/search?q=cars";

struct Options {
    int rounds = 5;
    std::uint64_t seed = 0;
    bool seedGiven = false;
};
Options g_options;

// The host of the i-th link of the result page. The numbers run in a scrambled order, so that
// push order and name order differ.
std::string Host(int i) {
    const long long n = static_cast<long long>(i) * 7919 % kDomains;
    char name[32];
    std::snprintf(name, sizeof name, "www.n%06lld.com", n);
    return name;
}

std::string ResultPage() {
    std::string page = "<html><head><title>results</title></head>\n<body>\n";
    for (int i = 0; i < kDomains; ++i) {
        page += "<a href=\"http://" + Host(i) + "/\">r</a> ";
        if ((i + 1) % kLinksPerLine == 0) {
            page += '\n';
        }
    }
    return page + "</body></html>\n";
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---------------------------------------------------------------- one watched run

// The spans during which the program held one of the locks, in ms from its start.
class LockSpans {
  public:
    void Track(bool held, double t) {
        if (held && !Held()) {
            m_spans.emplace_back(t, -1.0);
        } else if (!held && Held()) {
            m_spans.back().second = t;
        }
    }
    bool Held() const { return !m_spans.empty() && m_spans.back().second < 0; }
    int Ended() const { return static_cast<int>(m_spans.size()) - (Held() ? 1 : 0); }
    int Count() const { return static_cast<int>(m_spans.size()); }
    double Start(int i) const { return m_spans[i].first; }
    double Length(int i) const { return m_spans[i].second - m_spans[i].first; }
    void EndAt(double t) { Track(false, t); }
    std::string Text() const {
        std::string text;
        for (const auto& [from, to] : m_spans) {
            text += " " + std::to_string(static_cast<int>(from)) + "-" +
                    std::to_string(static_cast<int>(to));
        }
        return text.empty() ? " none" : text;
    }

  private:
    std::vector<std::pair<double, double>> m_spans;
};

// When a run is killed: `delayMs` after flush or checkpoint number `index` (from 0) begins,
// or once a flush has written `walBytes` of the -wal file.
struct KillPlan {
    enum class Kind { kNone, kIntoFlush, kIntoCheckpoint, kWalGrownTo } kind = Kind::kNone;
    int index = 0;
    double delayMs = 0;
    std::int64_t walBytes = 0;
};

enum class KillPoint { kNotKilled, kInFlush, kInCheckpoint, kElsewhere };

struct WatchedRun {
    LockSpans flushes;      // the write lock: one write transaction each
    LockSpans checkpoints;  // the checkpoint lock
    double endMs = 0;       // when the run was seen to end
    std::int64_t walMax = 0;
    std::optional<int> exitCode;
    KillPoint killPoint = KillPoint::kNotKilled;
    double killMs = 0;
    int flushesEndedBeforeKill = 0;
    std::string err;
};

// `pageRequests` counts the requests for the result page: the locks taken before the page
// was asked for belong to the recovery SQLite runs when it opens the database, not to flushes.
WatchedRun RunWatched(const std::string& home, const std::vector<std::string>& env,
                      const std::vector<std::string>& args, const std::string& dbPath,
                      const std::string& stem, const std::atomic<int>& pageRequests,
                      const KillPlan& plan) {
    WatchedRun run;
    const int requestsBefore = pageRequests.load();
    WalWatch watch(dbPath);
    const Clock::time_point start = Clock::now();
    CliChild child(home, env, args, stem);
    if (!child.Started()) {
        run.err = "cannot start " KESTROVA_CLI;
        return run;
    }
    while (!child.Ended() && Clock::now() - start < kRunLimit) {
        const WalWatch::Sample now = watch.Look();
        const double t = MsSince(start);
        const bool searching = pageRequests.load() > requestsBefore;
        run.flushes.Track(searching && now.writer == child.Pid(), t);
        run.checkpoints.Track(searching && now.checkpoint == child.Pid(), t);
        run.walMax = std::max(run.walMax, now.walBytes);

        bool due = false;
        switch (plan.kind) {
            case KillPlan::Kind::kNone:
                break;
            case KillPlan::Kind::kIntoFlush:
                due = run.flushes.Count() > plan.index &&
                      t >= run.flushes.Start(plan.index) + plan.delayMs;
                break;
            case KillPlan::Kind::kIntoCheckpoint:
                due = run.checkpoints.Count() > plan.index &&
                      t >= run.checkpoints.Start(plan.index) + plan.delayMs;
                break;
            case KillPlan::Kind::kWalGrownTo:
                due = run.flushes.Held() && now.walBytes >= plan.walBytes;
                break;
        }
        if (due) {
            // Looked at again right before the signal, which lands microseconds later.
            const WalWatch::Sample last = watch.Look();
            const bool inFlush = last.writer == child.Pid();
            run.killMs = MsSince(start);
            if (child.Kill()) {
                run.killPoint = inFlush                          ? KillPoint::kInFlush
                                : last.checkpoint == child.Pid() ? KillPoint::kInCheckpoint
                                                                 : KillPoint::kElsewhere;
                // A flush that let go of the lock between the two looks is over too.
                run.flushesEndedBeforeKill =
                    run.flushes.Ended() + (run.flushes.Held() && !inFlush ? 1 : 0);
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    run.exitCode = child.Wait(std::chrono::seconds(10));
    run.endMs = MsSince(start);
    run.flushes.EndAt(run.endMs);
    run.checkpoints.EndAt(run.endMs);
    run.err = child.Err();
    return run;
}

// ---------------------------------------------------------------- what a database holds

struct DatabaseState {
    std::string error;              // why it could not be read; empty when it could
    std::string integrity;          // PRAGMA integrity_check, its lines joined
    std::vector<std::string> temp;  // Temp's URLs by ID
    bool managerOpens = false;      // CDomainDatabase opens it, with its engines
    int managerTempRows = -1;
    std::string managerError;  // why it did not open
};

// Opens the database as the program's next start would, through CDomainDatabase (which
// also recovers what a killed run left in the -wal file), then reads it through SQLite alone.
DatabaseState ReadDatabase(const std::string& path) {
    DatabaseState state;
    {
        CDomainDatabase manager(nullptr);
        state.managerOpens = manager.OpenDatabase(path) == DBR_OK && manager.GetEngineTable() &&
                             !manager.GetEngineTable()->empty();
        if (state.managerOpens) {
            state.managerTempRows = manager.CountRows("Temp");
        } else {
            state.managerError = manager.OpenError();
        }
    }

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        state.error = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return state;
    }
    auto each = [&](const char* sql, auto&& onRow) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            state.error += std::string(sql) + ": " + sqlite3_errmsg(db) + "; ";
            return;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            onRow(text != nullptr ? reinterpret_cast<const char*>(text) : "", st);
        }
        if (rc != SQLITE_DONE) {
            state.error += std::string(sql) + ": " + sqlite3_errmsg(db) + "; ";
        }
        sqlite3_finalize(st);
    };
    each("PRAGMA integrity_check", [&](const char* line, sqlite3_stmt*) {
        state.integrity += state.integrity.empty() ? line : std::string("\n") + line;
    });
    each("SELECT URL FROM Temp ORDER BY ID",
         [&](const char* url, sqlite3_stmt*) { state.temp.emplace_back(url); });
    sqlite3_close_v2(db);
    return state;
}

// How many of the rows, from the first, are the page's hosts in page order.
int PrefixLength(const std::vector<std::string>& urls) {
    int n = 0;
    while (n < static_cast<int>(urls.size()) && n < kDomains && urls[n] == Host(n)) {
        ++n;
    }
    return n;
}

bool Sound(const DatabaseState& state) {
    return state.error.empty() && state.integrity == "ok" && state.managerOpens &&
           state.managerTempRows == static_cast<int>(state.temp.size());
}

std::string Describe(const DatabaseState& state) {
    std::ostringstream text;
    text << "error: " << (state.error.empty() ? "none" : state.error)
         << "\nintegrity_check: " << state.integrity.substr(0, 2000)
         << "\nTemp rows: " << state.temp.size()
         << ", in page order from the first: " << PrefixLength(state.temp)
         << "\nopens through CDomainDatabase: "
         << (state.managerOpens ? "yes" : "no (" + state.managerError + ")")
         << ", Temp rows it counts: " << state.managerTempRows;
    return text.str();
}

void CopyDatabaseFiles(const std::string& from, const std::string& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        if (fs::exists(from + suffix, ec)) {
            fs::copy_file(from + suffix, to + suffix, fs::copy_options::overwrite_existing, ec);
        }
    }
}

void RemoveDatabaseFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(path + suffix, ec);
    }
}

// ---------------------------------------------------------------- the test

class CrashSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        web.Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string target = RequestTarget(req);
            {
                std::lock_guard lock(mutex);
                requests.push_back(target);
            }
            if (target == kPageTarget) {
                ++pageRequests;
            } else {
                res.status = 404;
                res.set_content("<html><body>not here</body></html>", "text/html");
                return;
            }
            res.set_content(page, "text/html");
        });
        web.Start();
        env = {"http_proxy=" + web.Url("")};

        // The first run lays out the install folder; the engine it points at is the fake one.
        fs::create_directories(Home());
        CliChild setup(Home(), env, {"engines", "MSN", "--query", "http://engine.test/search?q=!K"},
                       dir.file("setup"));
        const std::optional<int> rc = setup.Wait(kRunLimit);
        ASSERT_EQ(rc, 0) << setup.Err();
        pristine = dir.file("pristine.mdb");
        CopyDatabaseFiles(Home() + "/data/Kestrova/DB/Vexmoor.mdb", pristine);
        ASSERT_TRUE(fs::exists(pristine));
    }

    std::string Home() const { return dir.file("home"); }
    std::vector<std::string> FindArgs(const std::string& db) const {
        return {"--db", db, "find", "--keyword", "cars", "--engines", "MSN"};
    }
    std::string FreshDatabase(const std::string& name) const {
        const std::string path = dir.file(name);
        RemoveDatabaseFiles(path);
        CopyDatabaseFiles(pristine, path);
        return path;
    }

    TempDir dir;
    const std::string page = ResultPage();
    std::mutex mutex;
    std::vector<std::string> requests;
    std::atomic<int> pageRequests{0};
    FakeServer web{4};
    std::vector<std::string> env;
    std::string pristine;
};

TEST_F(CrashSafety, KilledInTheMiddleOfAFlushTheDatabaseIsSoundAndHoldsNoneOrAllOfIt) {
    // An unkilled run: the whole search lands, and its timing aims the kills.
    const std::string calibrationDb = FreshDatabase("calibration.mdb");
    const WatchedRun full = RunWatched(Home(), env, FindArgs(calibrationDb), calibrationDb,
                                       dir.file("calibration"), pageRequests, {});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    ASSERT_EQ(requests, (std::vector<std::string>{kPageTarget}));
    const DatabaseState complete = ReadDatabase(calibrationDb);
    ASSERT_TRUE(Sound(complete)) << Describe(complete);
    ASSERT_EQ(complete.temp.size(), static_cast<std::size_t>(kDomains)) << Describe(complete);
    ASSERT_EQ(PrefixLength(complete.temp), kDomains) << Describe(complete);
    // Without a visible write lock no kill could be placed inside a flush.
    ASSERT_GT(full.flushes.Count(), 0) << "the flushes' write lock was never seen";
    const double span = full.endMs - full.flushes.Start(0);
    std::printf(
        "unkilled run: %.0f ms; flushes at%s ms; checkpoints at%s ms; -wal up to %lld "
        "bytes\n",
        full.endMs, full.flushes.Text().c_str(), full.checkpoints.Text().c_str(),
        static_cast<long long>(full.walMax));

    const std::uint64_t seed = g_options.seedGiven ? g_options.seed : std::random_device{}();
    std::mt19937_64 random(seed);
    std::printf("seed %llu, %d rounds\n", static_cast<unsigned long long>(seed), g_options.rounds);

    int inFlush = 0;
    int inCheckpoint = 0;
    int elsewhere = 0;
    int notKilled = 0;
    int corruptions = 0;
    int partialFlushes = 0;
    int lostFlushes = 0;
    int failedReruns = 0;
    for (int round = 1; round <= g_options.rounds; ++round) {
        const std::string db = FreshDatabase("round.mdb");
        // Two kills in five at a random point from the first flush's start to the end of the
        // program, most of which is the first flush; the others while the first flush's commit
        // writes the -wal file, inside the short second flush, and while the first checkpoint
        // copies the -wal file into the database.
        auto within = [&](double length) {
            return std::uniform_real_distribution<double>(0, std::max(length, 0.0))(random);
        };
        KillPlan plan{KillPlan::Kind::kIntoFlush, 0, within(span), 0};
        if (round % 5 == 2 && full.walMax > 0) {
            plan = {KillPlan::Kind::kWalGrownTo, 0, 0,
                    std::uniform_int_distribution<std::int64_t>(1, full.walMax)(random)};
        } else if (round % 5 == 4 && full.flushes.Count() > 1) {
            plan = {KillPlan::Kind::kIntoFlush, 1, within(full.flushes.Length(1)), 0};
        } else if (round % 5 == 0 && full.checkpoints.Count() > 0) {
            plan = {KillPlan::Kind::kIntoCheckpoint, 0, within(full.checkpoints.Length(0)), 0};
        }
        const WatchedRun killed =
            RunWatched(Home(), env, FindArgs(db), db, dir.file("round"), pageRequests, plan);
        switch (killed.killPoint) {
            case KillPoint::kInFlush:
                ++inFlush;
                break;
            case KillPoint::kInCheckpoint:
                ++inCheckpoint;
                break;
            case KillPoint::kElsewhere:
                ++elsewhere;
                break;
            case KillPoint::kNotKilled:
                ++notKilled;
                break;
        }
        const std::string snapshot = dir.file("killed.mdb");
        RemoveDatabaseFiles(snapshot);
        CopyDatabaseFiles(db, snapshot);

        std::vector<std::string> faults;
        const DatabaseState after = ReadDatabase(db);
        const int rows = static_cast<int>(after.temp.size());
        const bool prefix = PrefixLength(after.temp) == rows;
        if (!Sound(after)) {
            ++corruptions;
            faults.push_back("the database is not sound");
        }
        if (!prefix || (rows != 0 && rows < kFirstFlushMin)) {
            ++partialFlushes;
            faults.push_back("part of a flush was written");
        }
        // A flush whose write lock was given up had committed: a kill must not undo it. The
        // second flush is the last one (the rest of the stack at the end of the batch).
        const bool endedItself = killed.killPoint == KillPoint::kNotKilled;
        const int committed = endedItself ? 2 : killed.flushesEndedBeforeKill;
        if ((committed >= 1 && rows < kFirstFlushMin) || (committed >= 2 && rows != kDomains)) {
            ++lostFlushes;
            faults.push_back("a committed flush is missing");
        }
        if (endedItself && killed.exitCode != 0) {
            faults.push_back("the unkilled run failed");
        }

        // The database stays usable: the same search on it completes it.
        const WatchedRun rerun =
            RunWatched(Home(), env, FindArgs(db), db, dir.file("rerun"), pageRequests, {});
        const DatabaseState done = ReadDatabase(db);
        if (rerun.exitCode != 0 || !Sound(done) || PrefixLength(done.temp) != kDomains ||
            done.temp.size() != kDomains) {
            ++failedReruns;
            faults.push_back("the rerun did not complete the database");
        }

        if (endedItself) {
            std::printf("round %d: ran to its end before the kill: %d rows\n", round, rows);
        } else {
            const char* point = killed.killPoint == KillPoint::kInFlush        ? "in a flush"
                                : killed.killPoint == KillPoint::kInCheckpoint ? "in a checkpoint"
                                                                               : "elsewhere";
            std::printf("round %d: killed %s at %.0f ms, %d flushes over before it: %d rows\n",
                        round, point, killed.killMs, killed.flushesEndedBeforeKill, rows);
        }
        if (!faults.empty()) {
            const std::string keep =
                (fs::temp_directory_path() / ("kestrova-crash-" + std::to_string(getpid()) +
                                              "-round-" + std::to_string(round) + ".mdb"))
                    .string();
            CopyDatabaseFiles(snapshot, keep);
            std::string all;
            for (const std::string& fault : faults) {
                all += fault + "; ";
            }
            ADD_FAILURE() << "round " << round << ": " << all << "\nafter the kill:\n"
                          << Describe(after) << "\nafter the rerun (exit "
                          << rerun.exitCode.value_or(-1) << "):\n"
                          << Describe(done) << "\nstderr of the rerun:\n"
                          << rerun.err << "\nthe killed database is kept as " << keep;
        }
    }

    std::printf(
        "rounds: %d\nkills inside a flush: %d\nkills inside a checkpoint: %d\n"
        "kills elsewhere: %d\nruns that ended before their kill: %d\ncorruptions: %d\n"
        "partial flushes: %d\nlost committed flushes: %d\nfailed reruns: %d\n",
        g_options.rounds, inFlush, inCheckpoint, elsewhere, notKilled, corruptions, partialFlushes,
        lostFlushes, failedReruns);
    EXPECT_EQ(corruptions, 0);
    EXPECT_EQ(partialFlushes, 0);
    EXPECT_EQ(lostFlushes, 0);
    EXPECT_EQ(failedReruns, 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--rounds" || arg == "--seed") && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || (arg == "--rounds" && value == 0)) {
                std::fprintf(stderr, "%s needs a positive number\n", arg.c_str());
                return 2;
            }
            if (arg == "--rounds") {
                g_options.rounds = static_cast<int>(value);
            } else {
                g_options.seed = value;
                g_options.seedGiven = true;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--seed N] [gtest options]\n", argv[0]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}

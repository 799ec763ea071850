// The main window offscreen, on a database of 100,000 rows:
//   - a reload of the Domain Evaluation grid (rows read, model reset, the view repainted);
//   - 20 job threads appending 10,000 found domains (with their progress steps) while the
//     window shows them, the UI thread watched by an event-loop latency probe: the longest
//     gap between two ticks of a 1 ms timer is the longest stall the user could feel (and the
//     same probe on an idle loop shows what the machine's own scheduling adds);
//   - start-up to the window shown, in this process (window, document, open, show, grids
//     filled) and as the real program started in a process of its own.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here when it is not set).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "GridQueryYardstick.h"
#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "db/ColumnCatalogue.h"
#include "db/GridValues.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/MainWindow.h"
#include "ui/QtFrontEnd.h"

namespace {

constexpr int kRows = 100000;
constexpr int kJobs = 20;
constexpr int kDomainsPerJob = 500;
constexpr int kWaitMs = 30000;

// A private install folder with a database of kRows rows in Temp, kept pristine: every user
// of it works on a copy, since leaving a database empties its Temp.
class Fixture {
  public:
    Fixture() {
        std::string error;
        if (!m_dir.isValid() || !PrepareInstallFolder(m_dir.path().toStdString(), error)) {
            m_error = "cannot lay out an install folder: " + error;
            return;
        }
        g_strInstallPath = m_dir.path().toStdString();
        g_Settings = StSettings();
        m_pristine = m_dir.filePath(QStringLiteral("pristine.mdb"));
        if (!QFile::copy(m_dir.filePath(QStringLiteral("Vexmoor.md")), m_pristine)) {
            m_error = "cannot copy the template database";
            return;
        }
        QFile::setPermissions(m_pristine, QFile::ReadOwner | QFile::WriteOwner);
        m_error = Fill(m_pristine.toStdString());
    }

    const std::string& Error() const { return m_error; }
    QString Folder() const { return m_dir.path(); }

    // A fresh copy of the 100,000-row database.
    QString Copy(const QString& name) const {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        QFile::copy(m_pristine, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

  private:
    // Rows like a harvest leaves them: a third unmeasured, the rest measured, some flags and
    // dates and notes.
    static std::string Fill(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return "cannot open the database copy";
        }
        sqlite3_stmt* insert = nullptr;
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db,
                                     "INSERT INTO Temp (URL, MSN, Google, AOL, Altavista, Hotbot, "
                                     "AllTheWeb, Alexa, Total, Yahoo, DMOZ, LookSmart, "
                                     "RegAvailable, ExpiryDate, Notes) VALUES (?1, ?2, ?2, ?2, "
                                     "?2, ?2, ?2, ?2, ?3, ?4, ?4, ?4, ?5, ?6, ?7)",
                                     -1, &insert, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < kRows; ++i) {
            const std::string url = "www.candidate-" + std::to_string(i) + ".com";
            const bool measured = i % 3 != 0;
            sqlite3_bind_text(insert, 1, url.data(), static_cast<int>(url.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, measured ? i % 997 : -1);
            sqlite3_bind_int(insert, 3, measured ? 7 * (i % 997) : -1);
            sqlite3_bind_int(insert, 4, measured ? i % 2 : -1);
            sqlite3_bind_int(insert, 5, i % 5 == 0 ? 1 : -1);
            if (i % 3 == 0) {
                sqlite3_bind_text(insert, 6, "2025-08-16", -1, SQLITE_STATIC);
            } else {
                sqlite3_bind_null(insert, 6);
            }
            if (i % 7 == 0) {
                sqlite3_bind_text(insert, 7, "good backlinks", -1, SQLITE_STATIC);
            } else {
                sqlite3_bind_null(insert, 7);
            }
            ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        sqlite3_finalize(insert);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close_v2(db);
        return ok ? std::string() : "cannot fill the database";
    }

    QTemporaryDir m_dir;
    QString m_pristine;
    std::string m_error;
};

Fixture* g_fixture = nullptr;

// Runs the event loop until `done` holds or kWaitMs pass; false on time-out.
bool RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    check.start();
    limit.start(kWaitMs);
    return done() || loop.exec() == 0;
}

bool Exposed(QWidget& widget) {
    return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed();
}

// A main window on its own copy of the 100,000-row database, as the program shows it.
struct Scene {
    QtFrontEnd frontEnd;
    CVexmoorDoc doc{&frontEnd};
    MainWindow window{doc, frontEnd};

    bool Open(const QString& path) {
        if (!doc.OnOpenDocument(path.toStdString())) {
            return false;
        }
        window.resize(1280, 800);
        window.show();
        return RunUntil([this] {
            return Exposed(window) && window.EvaluationGrid()->Model()->rowCount() == kRows;
        });
    }
};

// The longest time the UI thread went without serving a 1 ms timer.
class LatencyProbe {
  public:
    LatencyProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_maxGapNs = std::max(m_maxGapNs, now - m_lastNs);
            m_lastNs = now;
        });
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    double MaxGapMs() const { return static_cast<double>(m_maxGapNs) / 1e6; }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_maxGapNs = 0;
};

void BM_ReloadGrid100k(benchmark::State& state) {
    Scene scene;
    if (!scene.Open(g_fixture->Copy(QStringLiteral("reload.mdb")))) {
        state.SkipWithError("the window did not come up");
        return;
    }
    DomainGrid* grid = scene.window.EvaluationGrid();
    for (auto _ : state) {
        grid->Reload(scene.doc);
        grid->viewport()->repaint();
    }
    state.counters["rows"] = grid->Model()->rowCount();
}
BENCHMARK(BM_ReloadGrid100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The database's part of that reload alone: the values of the columns the window shows at
// first (the 16 of the evaluation grid) read. The difference to the reload above is the
// window's part (model reset, column order, repaint).
void BM_ReloadRowsOnly100k(benchmark::State& state) {
    Scene scene;
    if (!scene.Open(g_fixture->Copy(QStringLiteral("rows.mdb")))) {
        state.SkipWithError("the window did not come up");
        return;
    }
    CDomainDatabase* db = scene.doc.DomainDB();
    std::size_t rows = 0;
    std::size_t textBytes = 0;
    const std::vector<bool> shown(static_cast<std::size_t>(GridColumnCount()), false);
    for (auto _ : state) {
        GridValues values;
        values.Reserve(kRows, textBytes);
        db->FillGridValues("Temp", values, {}, shown);
        rows = values.RowCount();
        textBytes = values.TextBytes();
        benchmark::DoNotOptimize(values);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReloadRowsOnly100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The yardstick of both: a bare sqlite3_step loop over the grid's query on the same file.
void BM_BareStepLoop100k(benchmark::State& state) {
    const QString path = g_fixture->Copy(QStringLiteral("bare.mdb"));
    bench::GridQueryYardstick yardstick(path.toStdString());
    if (!yardstick.ok()) {
        state.SkipWithError("cannot open the database copy");
        return;
    }
    // The query of the reload above: the 16 shown columns.
    const std::string sql =
        CatalogueSelect(std::span(kColumns).first(kDescribedColumnCount), "Temp", {});
    int rows = 0;
    for (auto _ : state) {
        rows = yardstick.Run(sql, false);
    }
    if (rows != kRows) {
        state.SkipWithError("the yardstick did not read every row");
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareStepLoop100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AppendFrom20Jobs(benchmark::State& state) {
    Scene scene;
    if (!scene.Open(g_fixture->Copy(QStringLiteral("append.mdb")))) {
        state.SkipWithError("the window did not come up");
        return;
    }
    CDomainDatabase* db = scene.doc.DomainDB();
    DomainTableModel* model = scene.window.EvaluationGrid()->Model();
    double worstStallMs = 0;
    double worstFlushMs = 0;
    double idleStallMs = 0;
    int round = 0;
    for (auto _ : state) {
        // The same probe with nothing to do: what the machine itself costs the UI thread.
        state.PauseTiming();
        {
            LatencyProbe idle;
            QElapsedTimer clock;
            clock.start();
            RunUntil([&clock] { return clock.elapsed() >= 500; });
            idleStallMs = std::max(idleStallMs, idle.MaxGapMs());
        }
        state.ResumeTiming();
        ++round;
        scene.doc.AddProgressTotal(kJobs * kDomainsPerJob);
        LatencyProbe probe;
        std::atomic<int> finished{0};
        std::vector<std::thread> jobs;
        // Each job finds a domain about every millisecond, as fast as a harvest on a quick
        // network, and steps the progress after each.
        for (int j = 0; j < kJobs; ++j) {
            jobs.emplace_back([&, j] {
                for (int i = 0; i < kDomainsPerJob; ++i) {
                    db->PushStrStack("Afound-" + std::to_string(round) + "-" + std::to_string(j) +
                                     "-" + std::to_string(i) + ".net");
                    scene.doc.StepProgress(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ++finished;
            });
        }
        const bool shown = RunUntil([&] {
            return finished == kJobs && model->rowCount() == kRows + kJobs * kDomainsPerJob;
        });
        for (std::thread& job : jobs) {
            job.join();
        }
        if (!shown) {
            state.SkipWithError("the appended rows did not all arrive");
            return;
        }
        worstStallMs = std::max(worstStallMs, probe.MaxGapMs());

        // The end of the batch: the queued inserts written, both grids reloaded.
        QElapsedTimer flush;
        flush.start();
        db->FlushStrStack();
        scene.window.ReloadGrids();
        worstFlushMs = std::max(worstFlushMs, static_cast<double>(flush.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        db->ExecuteSQL("DELETE FROM [Temp] WHERE URL LIKE 'found-%'");
        scene.window.ReloadGrids();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = worstStallMs;
    state.counters["idle_stall_ms"] = idleStallMs;
    state.counters["end_flush_reload_ms"] = worstFlushMs;
}
BENCHMARK(BM_AppendFrom20Jobs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StartupInProcess100k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = g_fixture->Copy(QStringLiteral("startup.mdb"));
        state.ResumeTiming();
        auto scene = std::make_unique<Scene>();
        const bool shown = scene->Open(path);
        state.PauseTiming();
        scene.reset();  // leaving empties Temp: not part of start-up
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the window did not come up");
            return;
        }
    }
}
BENCHMARK(BM_StartupInProcess100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The real program: from the process start to its line "window shown" on stderr.
void BM_StartupProcess100k(benchmark::State& state) {
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config/Harrowfield"));
    QDir().mkpath(config);
    QFile conf(config + QStringLiteral("/Vexmoor.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the config file");
        return;
    }
    conf.write("InstallPath=" + g_fixture->Folder().toUtf8() + "\n");
    conf.close();
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("KESTROVA_REPORT_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("KESTROVA_QUIT_AFTER_MS"), QStringLiteral("50"));

    for (auto _ : state) {
        state.PauseTiming();
        const QString path = g_fixture->Copy(QStringLiteral("process.mdb"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        state.ResumeTiming();
        process.start(QStringLiteral(KESTROVA_BINARY), {path});
        bool shown = process.waitForStarted(kWaitMs);
        QByteArray errors;
        while (shown && !errors.contains("kestrova: window shown")) {
            shown = process.waitForReadyRead(kWaitMs);
            errors += process.readAll();
        }
        state.PauseTiming();
        process.waitForFinished(kWaitMs);
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the program did not report its window");
            return;
        }
    }
}
BENCHMARK(BM_StartupProcess100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    if (!fixture.Error().empty()) {
        std::cerr << "bench_gui: " << fixture.Error() << '\n';
        return 1;
    }
    g_fixture = &fixture;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}

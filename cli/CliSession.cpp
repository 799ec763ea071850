#include "cli/CliSession.h"

#include <atomic>
#include <csignal>

#include "app/InstallFolder.h"
#include "jobs/CInternetSession.h"
#include "jobs/ServicesConfig.h"

namespace {

// How long a stopped batch may take to end its jobs before the program goes on without them.
constexpr std::chrono::milliseconds kStopWait{5000};
constexpr std::chrono::milliseconds kPollInterval{100};
// A long batch writes its results at least this often, so that a signal or a crash loses
// little and the queue does not hold hours of results.
constexpr std::chrono::seconds kFlushInterval{3};

std::atomic<int> g_nStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    g_nStopSignal.store(signal);
}

// SIGINT, SIGTERM and SIGHUP (the terminal went away) ask the batch to stop while it runs,
// so that what it found is written before the program ends; SIGPIPE is ignored, since a
// transfer to a server that closed its end must fail as a read error, not end the program.
class BatchSignals {
  public:
    BatchSignals() {
        g_nStopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
        sigaction(SIGHUP, &action, &m_oldHup);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &m_oldPipe);
    }
    ~BatchSignals() {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        sigaction(SIGHUP, &m_oldHup, nullptr);
        sigaction(SIGPIPE, &m_oldPipe, nullptr);
    }
    BatchSignals(const BatchSignals&) = delete;
    BatchSignals& operator=(const BatchSignals&) = delete;

  private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    struct sigaction m_oldHup {};
    struct sigaction m_oldPipe {};
};

}  // namespace

CliSession::CliSession(std::string installDir, std::string databasePath, std::ostream& out,
                       std::ostream& err)
    : m_installDir(std::move(installDir)),
      m_databasePath(std::move(databasePath)),
      m_out(out),
      m_err(err),
      m_frontEnd(out, err) {}

CliSession::~CliSession() {
    Close();
}

int CliSession::Close() {
    // The document waits for jobs still ending, writes what they queued and closes the
    // database without emptying Temp.
    m_pDoc.reset();
    return m_frontEnd.Errors() > 0 ? 1 : 0;
}

int CliSession::OpenInstallFolder() {
    if (m_bInstallOpen) {
        return 0;
    }
    std::string error;
    if (!m_app.InitInstance(m_installDir, error)) {
        return Fail(error);
    }
    if (!m_app.Warning().empty()) {
        m_err << "kestrova-cli: " << m_app.Warning() << '\n';
    }
    m_bInstallOpen = true;
    return 0;
}

int CliSession::OpenDatabase() {
    if (m_pDoc) {
        return 0;
    }
    if (const int rc = OpenInstallFolder(); rc != 0) {
        return rc;
    }
    const std::string path =
        m_databasePath.empty() ? g_strInstallPath + "/DB/Vexmoor.mdb" : m_databasePath;
    auto doc = std::make_unique<CVexmoorDoc>(&m_frontEnd);
    doc->SetServices(LoadServicesConfig(g_strInstallPath + "/services.ini"));
    // A database without its engine rows is not one of ours, even when SQLite can read it.
    const bool opened = doc->OpenKeepingTemp(path);
    const EngineTable engines = opened ? doc->Engines() : nullptr;
    if (!engines || engines->empty()) {
        const std::string reason = doc->OpenError();
        return Fail("cannot open database " + path + (reason.empty() ? "" : ": " + reason));
    }
    // Before any job thread can start a session.
    InitInternet();
    m_pDoc = std::move(doc);
    return 0;
}

int CliSession::WaitForBatch() {
    BatchSignals signals;
    auto lastFlush = std::chrono::steady_clock::now();
    const auto flush = [this, &lastFlush] {
        m_pDoc->Handle1124();
        lastFlush = std::chrono::steady_clock::now();
    };
    bool stopped = false;
    for (;;) {
        m_frontEnd.Drain(kPollInterval, flush);
        if (std::chrono::steady_clock::now() - lastFlush >= kFlushInterval) {
            m_pDoc->FlushQueued();
            lastFlush = std::chrono::steady_clock::now();
        }
        if (g_nStopSignal.load() != 0) {
            stopped = true;
            m_pDoc->StopAndWait(kStopWait);
            break;
        }
        if (!m_pDoc->IsBusy()) {
            break;
        }
    }
    // The end of the batch posted its last messages before it stopped being busy.
    m_frontEnd.Drain(std::chrono::milliseconds(0), flush);
    m_pDoc->Handle1124();
    m_frontEnd.EndProgressLine();
    // What the batch did, as the window's status bar says it, with every failed host.
    const BatchOutcome outcome = m_pDoc->TakeBatchOutcome();
    m_err << "kestrova-cli: " << outcome.text << '\n';
    if (outcome.failures.size() > 1) {
        for (const std::string& line : outcome.failures) {
            m_err << "kestrova-cli:   " << line << '\n';
        }
    }
    // What the jobs did (an import's counts) is the command's answer; a job that stored
    // nothing because of a failure says why, and the command fails.
    for (const std::string& line : outcome.jobFailures) {
        m_err << "kestrova-cli: " << line << '\n';
    }
    m_err << std::flush;
    for (const std::string& line : outcome.reports) {
        m_out << line << '\n';
    }
    m_out << std::flush;
    if (stopped) {
        return Fail("stopped");
    }
    // A command that reached nothing it asked did nothing: that is a failure; so is one whose
    // results could not be written (its line is on stderr already).
    return outcome.allFailed || !outcome.jobFailures.empty() || m_frontEnd.Errors() > 0 ? 1 : 0;
}

int CliSession::RunStoppable(
    const std::function<int(const std::function<bool()>& stopRequested)>& work) {
    BatchSignals signals;
    return work([] { return g_nStopSignal.load() != 0; });
}

void CliSession::Note(std::string_view message) {
    m_err << "kestrova-cli: " << message << '\n' << std::flush;
}

int CliSession::Fail(std::string_view message) {
    m_err << "kestrova-cli: " << message << '\n' << std::flush;
    return 1;
}

int CliSession::Usage(std::string_view message) {
    m_err << "kestrova-cli: " << message << '\n';
    m_err << m_usage;
    m_err << "Try 'kestrova-cli --help' for more information.\n" << std::flush;
    return 2;
}

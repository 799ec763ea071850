#pragma once
// What one call of the command-line program works with: the install folder, the one database
// it opens, the document that runs the jobs, and the two output streams. A command asks for
// the install folder or the database only after its arguments have passed their checks, so
// that a usage error touches no file.

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "app/CVexmoorApp.h"
#include "app/CVexmoorDoc.h"
#include "cli/CliFrontEnd.h"

class CliSession {
  public:
    // `installDir` and `databasePath` are the values of --install-dir and --db (empty when
    // not given).
    CliSession(std::string installDir, std::string databasePath, std::ostream& out,
               std::ostream& err);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // The usage lines of the command that runs, shown with its usage errors.
    void SetUsage(std::string usage) { m_usage = std::move(usage); }

    // Finds the install folder (laid out on the first run) and loads the settings and
    // services.ini. 0, or 1 after its line on stderr.
    int OpenInstallFolder();
    // The above, then opens the database of --db or the install folder's default one, leaving
    // its Temp as it is at exit. 0, or 1 after its line on stderr.
    int OpenDatabase();

    CVexmoorDoc& Doc() { return *m_pDoc; }
    std::ostream& Out() { return m_out; }
    // The values of --install-dir and --db as given (empty when not given).
    const std::string& InstallDir() const { return m_installDir; }
    const std::string& DatabasePath() const { return m_databasePath; }

    // After a start operation: shows the progress on stderr and flushes what the jobs queue
    // until the batch is over, then flushes once more and writes the batch's summary (rows
    // added, changed, deleted; failed hosts and why) on stderr. SIGINT, SIGTERM or SIGHUP stops the
    // batch. The jobs' report lines go to stdout, their failures to stderr. 0; 1 after
    // "stopped", when every request of the batch failed, when a job failed, or when the
    // results could not be written. SIGHUP stops it too, and what the jobs queued is written
    // every few seconds while it runs.
    int WaitForBatch();
    // Runs work that is not a batch of jobs (an import of the link signals) with SIGINT,
    // SIGTERM and SIGHUP asking it to stop: `work` polls the function it is given. Its exit code.
    int RunStoppable(const std::function<int(const std::function<bool()>& stopRequested)>& work);

    // Closes the document: its jobs end, what they queued is written, the database closes.
    // 1 when a database step of the run failed (its line is on stderr already), else 0.
    int Close();

    // "kestrova-cli: " + message on stderr; returns 1.
    int Fail(std::string_view message);
    // "kestrova-cli: " + message on stderr, for the user's information (no failure).
    void Note(std::string_view message);
    // The message and the command's usage on stderr; returns 2.
    int Usage(std::string_view message);

  private:
    std::string m_installDir;
    std::string m_databasePath;
    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_usage;
    bool m_bInstallOpen = false;

    CVexmoorApp m_app;
    // The front end outlives the document, whose jobs report to it until they have ended.
    CliFrontEnd m_frontEnd;
    std::unique_ptr<CVexmoorDoc> m_pDoc;
};

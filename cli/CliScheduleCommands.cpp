// schedule: the daily re-measurement of the monitored domains as a systemd user timer.
// "schedule enable" writes kestrova-monitor.service and kestrova-monitor.timer under
// $XDG_CONFIG_HOME/systemd/user and enables the timer, "disable" undoes that, "status" tells
// how things stand, and "run" is what the service runs: monitor, then the registry check of
// the monitored domains when this program has one, then the changes of status, on stdout and
// in the log.
#include "cli/CliCheckCommands.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/StatusChanges.h"
#include "base/Log.h"
#include "cli/ChildProcess.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "db/DbResult.h"

namespace fs = std::filesystem;

namespace {

// The two units share their base name. A systemd timer activates the service unit of the same name
// by default, so renaming one alone would break the link between them.
constexpr std::string_view kTimerName = "kestrova-monitor.timer";
constexpr std::string_view kServiceName = "kestrova-monitor.service";

// XDG_CONFIG_HOME is used only when it is an absolute path. Otherwise $HOME/.config is used, and
// an unset HOME gives "/.config/systemd/user".
std::string UnitFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config == '/') {
        return std::string(config) + "/systemd/user";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/systemd/user";
}

// One word of an ExecStart line, quoted as systemd reads it.
std::string UnitWord(std::string_view word) {
    // Each word is wrapped in double quotes. Quote and backslash are escaped with a backslash. "%"
    // and "$" are doubled so that systemd expands neither a specifier nor a variable. For example,
    // a%b$c is written as "a%%b$$c".
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        } else if (c == '$') {
            quoted += '$';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// This program's own path, so that the service runs the same build that set it up.
std::string ProgramPath() {
    // Falls back to the bare program name when /proc/self/exe cannot be read.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("kestrova-cli") : self.string();
}

std::string ServiceUnit(const std::vector<std::string>& command) {
    // The words are joined by single spaces. Each word is quoted, so a path containing spaces
    // stays one word.
    std::string line;
    for (const std::string& word : command) {
        line += (line.empty() ? "" : " ") + UnitWord(word);
    }
    return "[Unit]\n"
           "Description=Kestrova: measure the monitored domains again\n"
           "Documentation=man:kestrova-cli(1)\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           line +
           "\n"
           "Nice=10\n";
}

// Persistent=true runs a day missed while the machine was off at its next start.
// RandomizedDelaySec spreads the start over up to half an hour. The Install section is what makes
// "enable" hook the timer into timers.target.
std::string TimerUnit() {
    return "[Unit]\n"
           "Description=Kestrova: daily re-measurement of the monitored domains\n"
           "Documentation=man:kestrova-cli(1)\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=daily\n"
           "Persistent=true\n"
           "RandomizedDelaySec=30min\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

bool WriteText(const std::string& path, const std::string& text) {
    // The text is written to a ".new" file and then renamed over the target. A failed write
    // removes the partial file and leaves any old unit as it was.
    const std::string partial = path + ".new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // close() flushes the stream before the check, so a write error in the buffered data also
        // counts as a failure.
        out.close();
        if (!out) {
            std::remove(partial.c_str());
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// systemctl --user with `words`; nothing when systemctl is not installed.
std::optional<ChildResult> Systemctl(std::vector<std::string> words) {
    const auto systemctl = FindOnPath("systemctl");
    // nullopt means only that systemctl is not on PATH. A systemctl that cannot be started is
    // reported as exit code -1 with a message, so callers can tell the two apart.
    if (!systemctl) {
        return std::nullopt;
    }
    // The program path becomes argv[0], and --user comes before the caller's words.
    words.insert(words.begin(), {*systemctl, "--user"});
    auto result = RunChild(words);
    if (!result) {
        result = ChildResult{-1, "cannot start " + *systemctl};
    }
    return result;
}

std::string FirstLine(std::string_view text) {
    text = TrimBlanks(text);
    // When there is no newline, find gives npos, and substr then keeps the whole trimmed text.
    return std::string(text.substr(0, text.find('\n')));
}

// ---------------------------------------------------------------- enable, disable, status

int Enable(CliSession& session, const std::vector<std::string>& globals) {
    // The order matters: create the folder, write both units, reload systemd so it reads the new
    // files, and only then enable the timer.
    const std::string folder = UnitFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return session.Fail("cannot create " + folder + ": " + ec.message());
    }
    // The service runs this program, the global options, then "schedule run". With --db given, for
    // example, the command becomes: program path, "--db", the absolute database path, "schedule",
    // "run".
    std::vector<std::string> command{ProgramPath()};
    command.insert(command.end(), globals.begin(), globals.end());
    command.insert(command.end(), {"schedule", "run"});
    const std::string service = folder + "/" + std::string(kServiceName);
    const std::string timer = folder + "/" + std::string(kTimerName);
    if (!WriteText(service, ServiceUnit(command))) {
        return session.Fail("cannot write " + service);
    }
    if (!WriteText(timer, TimerUnit())) {
        return session.Fail("cannot write " + timer);
    }
    session.Out() << "wrote " << service << "\nwrote " << timer << '\n';
    const auto reload = Systemctl({"daemon-reload"});
    // Without systemctl the units are still written, and the command succeeds with instructions
    // for enabling the timer by hand.
    if (!reload) {
        session.Out() << "systemctl is not installed: start the timer with\n"
                         "  systemctl --user enable --now "
                      << kTimerName << '\n';
        return kExitOk;
    }
    // The timer is enabled even if the reload failed. When both steps fail, the reload's output is
    // the one reported.
    const ChildResult enabled = Systemctl({"enable", "--now", std::string(kTimerName)})
                                    .value_or(ChildResult{-1, "systemctl is gone"});
    if (reload->exitCode != 0 || enabled.exitCode != 0) {
        const ChildResult& failed = reload->exitCode != 0 ? *reload : enabled;
        return session.Fail("systemctl --user could not enable " + std::string(kTimerName) + ": " +
                            FirstLine(failed.output));
    }
    session.Out() << "enabled " << kTimerName
                  << ": daily, and at the next start after a missed day\n";
    return kExitOk;
}

int Disable(CliSession& session) {
    const std::string folder = UnitFolder();
    const std::string service = folder + "/" + std::string(kServiceName);
    const std::string timer = folder + "/" + std::string(kTimerName);
    std::error_code ec;
    // Fails only when both unit files are missing. If just one remains, it is still removed.
    if (!fs::exists(timer, ec) && !fs::exists(service, ec)) {
        return session.Fail("no schedule to disable: " + timer + " does not exist");
    }
    // Stopped and disabled before its files go, so that systemd forgets its links too.
    const auto disabled = Systemctl({"disable", "--now", std::string(kTimerName)});
    // The timer file is removed before the service file. fs::remove reports no error for a missing
    // file, so the loop stops only at a real removal error.
    for (const std::string& path : {timer, service}) {
        fs::remove(path, ec);
        if (ec) {
            return session.Fail("cannot remove " + path + ": " + ec.message());
        }
        session.Out() << "removed " << path << '\n';
    }
    // The reload runs only when systemctl exists. A failed disable is reported on stdout but does
    // not fail the command.
    if (disabled) {
        Systemctl({"daemon-reload"});
        if (disabled->exitCode != 0) {
            session.Out() << "systemctl --user disable said: " << FirstLine(disabled->output)
                          << '\n';
        }
    }
    return kExitOk;
}

// Always returns kExitOk. Each answer is the first line of systemctl's output, whatever its exit
// code, so an inactive timer shows its state instead of an error.
int Status(CliSession& session) {
    const std::string timer = UnitFolder() + "/" + std::string(kTimerName);
    std::error_code ec;
    const bool installed = fs::exists(timer, ec);
    std::ostream& out = session.Out();
    out << "timer\t" << timer << (installed ? "" : " (not written)") << '\n';
    for (const char* question : {"is-enabled", "is-active"}) {
        const auto answer = Systemctl({question, std::string(kTimerName)});
        out << (std::string_view(question) == "is-enabled" ? "enabled\t" : "active\t")
            << (answer ? FirstLine(answer->output) : std::string("unknown (no systemctl)")) << '\n';
    }
    // The next run time is shown only when systemctl succeeded and printed a value.
    if (const auto next = Systemctl(
            {"show", "--property=NextElapseUSecRealtime", "--value", std::string(kTimerName)});
        next && next->exitCode == 0 && !FirstLine(next->output).empty()) {
        out << "next\t" << FirstLine(next->output) << '\n';
    }
    return kExitOk;
}

// ---------------------------------------------------------------- run

// A command of this program run on the same session, with its arguments parsed as RunCli
// parses them. Nothing when the program has no such command.
std::optional<int> RunStep(CliSession& session, std::string_view name,
                           const std::vector<std::string>& words) {
    // Looks the command up among this program's commands. Returning nothing, rather than failing,
    // lets Run skip a step the program lacks.
    const CliCommand* command = FindCliCommand(name);
    if (command == nullptr) {
        return std::nullopt;
    }
    CliArgs args;
    std::string error;
    // The words are checked against that command's own options. A parse error fails with exit code
    // 1 and the command's name.
    if (!args.Parse(words, command->options, error)) {
        return session.Fail(std::string(name) + ": " + error);
    }
    return command->run(session, args);
}

int ReadStatus(CliSession& session, std::vector<GridRow>& rows) {
    // The same status columns of Main are read before and after the steps, so the two snapshots
    // can be compared row by row.
    if (session.Doc().ReadRows("Main", kStatusColumnList, rows) != DBR_OK) {
        return session.Fail("cannot read table Main");
    }
    return kExitOk;
}

// The database opens first, so its error ends the run before any log line is written.
int Run(CliSession& session) {
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    WriteLog("Scheduled run started");
    const int monitored = session.Doc().CountMonitored();
    // With nothing monitored, the run succeeds without measuring anything or reading any status.
    if (monitored <= 0) {
        session.Out() << "no domain is under monitoring\n";
        WriteLog("Scheduled run: no domain is under monitoring");
        return kExitOk;
    }
    std::vector<GridRow> before;
    if (const int rc = ReadStatus(session, before); rc != kExitOk) {
        return rc;
    }
    // A missing monitor command counts as success.
    int rc = RunStep(session, "monitor", {}).value_or(kExitOk);
    // The registry check of the monitored domains, where this program has one.
    if (const auto checked = RunStep(session, "rdap", {"--table", "Main"}); checked) {
        // The first failure is kept. Monitor 0 and rdap 1 give 1; monitor 1 and rdap 0 also give
        // 1.
        rc = rc != kExitOk ? rc : *checked;
    }
    std::vector<GridRow> after;
    // The changes are still computed after a failed step, since the statuses are read again
    // regardless of rc.
    if (const int read = ReadStatus(session, after); read != kExitOk) {
        return read;
    }
    const std::vector<std::string> changes = DescribeStatusChanges(kStatusColumns, before, after);
    for (const std::string& change : changes) {
        session.Out() << "status changed: " << change << '\n';
        WriteLog("Status changed:", LOG_NO_VALUE, change);
    }
    // For example, one domain and two changes print "measured 1 monitored domain again, 2 changes
    // of status".
    session.Out() << "measured " << monitored
                  << (monitored == 1 ? " monitored domain" : " monitored domains") << " again, "
                  << changes.size() << (changes.size() == 1 ? " change" : " changes")
                  << " of status\n";
    WriteLog("Scheduled run ended; changes of status:", static_cast<double>(changes.size()));
    // The exit code comes from the steps alone. Changes of status are reported but never make the
    // run fail.
    return rc;
}

// ---------------------------------------------------------------- the command

int RunSchedule(CliSession& session, const CliArgs& args) {
    // Exactly one action word is accepted, and options are not.
    if (args.Positional().size() != 1) {
        return session.Usage("schedule takes one of enable, disable, status, run");
    }
    const std::string& action = args.Positional().front();
    if (action == "enable") {
        std::vector<std::string> globals;
        // The current --install-dir and --db go into the service as absolute paths, so the service
        // finds the same folders whatever its working directory. Empty values are left out.
        const std::array<std::pair<std::string_view, std::string>, 2> given{
            {{"install-dir", session.InstallDir()}, {"db", session.DatabasePath()}}};
        for (const auto& [name, value] : given) {
            if (!value.empty()) {
                std::error_code ec;
                globals.insert(globals.end(),
                               {"--" + std::string(name), fs::absolute(value, ec).string()});
            }
        }
        return Enable(session, globals);
    }
    if (action == "disable") {
        return Disable(session);
    }
    if (action == "status") {
        return Status(session);
    }
    // "run" is the action the service unit invokes.
    if (action == "run") {
        return Run(session);
    }
    return session.Usage("unknown schedule action '" + action +
                         "' (one of enable, disable, status, run)");
}

const auto kScheduleCommands = std::to_array<CliCommand>({
    {"schedule", "schedule enable|disable|status|run", {}, RunSchedule},
});

}  // namespace

std::span<const CliCommand> ScheduleCommands() {
    return kScheduleCommands;
}

// kestrova-cli schedule: the systemd user units it writes, the systemctl calls it makes (a fake
// systemctl on PATH records them), and the service's command run by hand on a scratch install
// folder against a fake web, as the timer would run it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeDnsServer.h"
#include "FakeServer.h"
#include "FileText.h"
#include "SqlRows.h"

namespace fs = std::filesystem;

namespace {

// The words of a unit's ExecStart line, each in the double quotes the program writes.
std::vector<std::string> ExecStartWords(const std::string& unit) {
    const std::string key = "\nExecStart=";
    const auto at = unit.find(key);
    std::vector<std::string> words;
    if (at == std::string::npos) {
        return words;
    }
    const std::string line =
        unit.substr(at + key.size(), unit.find('\n', at + 1) - at - key.size());
    std::string word;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted) {
                words.push_back(word);
                word.clear();
            }
            quoted = !quoted;
        } else if (quoted && c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else if (quoted) {
            word += c;
        }
    }
    return words;
}

}  // namespace

class CliSchedule : public CliFixture {
  protected:
    void SetUp() override {
        fs::create_directories(dir.file("bin"));
        // Only the fake systemctl, when a test writes one: never the machine's own.
        cli.SetEnv("PATH=" + dir.file("bin"));
    }

    // A systemctl that appends its arguments to systemctl.log, answers the questions of
    // "schedule status" and exits with `exitCode`.
    void FakeSystemctl(int exitCode) {
        const std::string path = dir.file("bin/systemctl");
        std::ofstream(path) << "#!/bin/sh\n"
                               "echo \"$*\" >> \""
                            << dir.file("systemctl.log")
                            << "\"\n"
                               "case \"$2\" in\n"
                               "  is-enabled) echo enabled ;;\n"
                               "  is-active) echo active ;;\n"
                               "  daemon-reload) [ "
                            << exitCode
                            << " = 0 ] || echo 'Failed to connect to bus: No medium found' ;;\n"
                               "esac\n"
                               "exit "
                            << exitCode << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    std::string UnitFile(const std::string& name) const {
        return dir.file("config/systemd/user/" + name);
    }
};

TEST_F(CliSchedule, EnableWritesTheUnitsAndStatusAndDisableFollowThem) {
    FakeSystemctl(0);
    const std::string install = dir.file("scratch install");
    const std::string enabled = Ok({"--install-dir", install, "schedule", "enable"});
    EXPECT_NE(enabled.find("enabled kestrova-monitor.timer"), std::string::npos) << enabled;

    const std::string timer = ReadFile(UnitFile("kestrova-monitor.timer"));
    for (const char* line :
         {"OnCalendar=daily\n", "Persistent=true\n", "WantedBy=timers.target\n"}) {
        EXPECT_NE(timer.find(line), std::string::npos) << line;
    }
    const std::string service = ReadFile(UnitFile("kestrova-monitor.service"));
    EXPECT_NE(service.find("Type=oneshot\n"), std::string::npos);
    EXPECT_EQ(ExecStartWords(service),
              (std::vector<std::string>{fs::canonical(KESTROVA_CLI).string(), "--install-dir",
                                        install, "schedule", "run"}));

    EXPECT_EQ(Ok({"schedule", "status"}), "timer\t" + UnitFile("kestrova-monitor.timer") +
                                              "\nenabled\tenabled\nactive\tactive\n");

    Ok({"schedule", "disable"});
    EXPECT_FALSE(fs::exists(UnitFile("kestrova-monitor.timer")));
    EXPECT_FALSE(fs::exists(UnitFile("kestrova-monitor.service")));
    EXPECT_EQ(
        Split(ReadFile(dir.file("systemctl.log")), '\n'),
        (std::vector<std::string>{
            "--user daemon-reload", "--user enable --now kestrova-monitor.timer",
            "--user is-enabled kestrova-monitor.timer", "--user is-active kestrova-monitor.timer",
            "--user show --property=NextElapseUSecRealtime --value kestrova-monitor.timer",
            "--user disable --now kestrova-monitor.timer", "--user daemon-reload"}));

    // Nothing left to disable is a failure, not a silent success.
    const CliResult again = cli.Run({"schedule", "disable"});
    EXPECT_EQ(again.exitCode, 1) << Describe(again);
}

TEST_F(CliSchedule, WithoutSystemctlOrWithAFailingOneTheUnitsAreWrittenAndTheUserTold) {
    const CliResult without = cli.Run({"schedule", "enable"});
    EXPECT_EQ(without.exitCode, 0) << Describe(without);
    EXPECT_NE(without.out.find("systemctl is not installed"), std::string::npos);
    EXPECT_TRUE(fs::exists(UnitFile("kestrova-monitor.timer")));
    EXPECT_EQ(Ok({"schedule", "status"}), "timer\t" + UnitFile("kestrova-monitor.timer") +
                                              "\nenabled\tunknown (no systemctl)\n"
                                              "active\tunknown (no systemctl)\n");

    FakeSystemctl(1);
    const CliResult failing = cli.Run({"schedule", "enable"});
    EXPECT_EQ(failing.exitCode, 1) << Describe(failing);
    EXPECT_EQ(failing.err,
              "kestrova-cli: systemctl --user could not enable kestrova-monitor.timer: Failed to "
              "connect to bus: No medium found\n");

    const CliResult unknown = cli.Run({"schedule", "later"});
    EXPECT_EQ(unknown.exitCode, 2) << Describe(unknown);
}

TEST_F(CliSchedule, TheTimersCommandRunByHandMeasuresTheMonitoredRowsAgain) {
    FakeSystemctl(0);
    FakeServer web{4};
    web.Get("(.*)", [](const httplib::Request& req, httplib::Response& res) {
        if (req.target.find("q=www.watch.com") != std::string::npos) {
            res.set_content("<html><body>Results: 4,321 pages</body></html>", "text/html");
        } else {
            res.status = 404;
        }
    });
    web.Start();
    cli.SetEnv("http_proxy=" + web.Url(""));

    // The first run lays out the test's own install folder.
    Ok({"list"});
    const std::string install = InstallFolder();
    const std::string database = Database();
    SqlRows(
        database,
        "UPDATE [Engines] SET QueryLinkTo='http://' || lower(Name) || '.test/link?q=!K', "
        "SearchFor='Results: ', SearchForNum=1, LinkToResPos=0 WHERE Name='MSN';"
        "INSERT INTO [Main] (URL, MSN, Monitoring, RegAvailable) VALUES('www.watch.com', 5, 1, 0);"
        "INSERT INTO [Main] (URL, MSN, Monitoring, RegAvailable) VALUES('www.kept.com', 7, 0, 0);"
        "INSERT INTO [DomainFacts] (URL, Status) VALUES('www.watch.com', 'registered'), "
        "('www.kept.com', 'registered')");
    // The run's registry check asks a name server of the test's own, which finds the name
    // delegated: still registered, so no change of status.
    FakeDnsServer dns{[](const std::string&) { return FakeDnsServer::Reply::kDelegated; }};
    std::ofstream(install + "/services.ini", std::ios::app)
        << "DnsServers=" << dns.Address() << "\n";

    Ok({"--install-dir", install, "schedule", "enable"});
    std::vector<std::string> command =
        ExecStartWords(ReadFile(UnitFile("kestrova-monitor.service")));
    ASSERT_GE(command.size(), 2u);
    command.erase(command.begin());
    const CliResult run = cli.Run(command);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // The registry check's own line comes first; the run ends with what it measured.
    EXPECT_TRUE(run.out.ends_with("measured 1 monitored domain again, 0 changes of status\n"))
        << run.out;
    EXPECT_EQ(SqlRows(database, "SELECT URL || ':' || MSN FROM [Main] ORDER BY URL"),
              (std::vector<std::string>{"www.kept.com:7", "www.watch.com:4321"}));
    const std::string log = ReadFile(install + "/log.dat");
    EXPECT_NE(log.find("Scheduled run started\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Scheduled run ended; changes of status:  0\r\n"), std::string::npos) << log;
}

// kestrova-cli czds against a fake zone-file service on 127.0.0.1: the sign-in and its kept
// token, the list of approved zones, downloads at most once a day (conditional, resumed with
// Range after a broken transfer), the last two files per TLD, the diff of a new file, and the
// answers that must fail without storing anything or showing the credentials.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliTestText.h"
#include "FakeServer.h"
#include "FileText.h"
#include "SqlRows.h"

namespace {

namespace fs = std::filesystem;

// The only account FakeCzds accepts at sign-in; ExpectNoSecrets also searches everything the
// program shows or writes for this password.
constexpr const char* kUser = "zone-user@example.org";
constexpr const char* kPassword = "s3cret-Pa55";

// Path of a fixture file under the source tree's tests/fixtures/drops folder, so it does not
// depend on the working folder.
std::string Fixture(const std::string& name) {
    return std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/drops/" + name;
}

// The UTC calendar date daysAgo days before now, as YYYY-MM-DD, counting 86400 seconds a day:
// Day(0) is today and Day(1) yesterday. The tests name kept zone files with it, such as
// nu-<Day(1)>.zone.gz.
std::string Day(int daysAgo) {
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
    std::tm day{};
    gmtime_r(&when, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

// The service: tokens "t1", "t2"... for the right account; links to .nu and .se; the .nu zone
// as the newer fixture file (ETag "nu-1"), answering Range requests with 206.
class FakeCzds {
  public:
    FakeCzds() {
        // Sign-in. The body is parsed without exceptions, so text that is not JSON is not an
        // object and gets the same 401 as wrong credentials. Each success issues the next token,
        // and that token becomes the only one Authorised accepts.
        m_server.Post(
            "/api/authenticate", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(m_mutex);
                // The Content-Type is logged so a test can check that the credentials went as
                // JSON.
                log.push_back("auth " + req.get_header_value("Content-Type"));
                const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
                if (!body.is_object() || body.value("username", "") != kUser ||
                    body.value("password", "") != kPassword) {
                    res.status = 401;
                    res.set_content(R"({"message":"Invalid credentials"})", "application/json");
                    return;
                }
                token = "t" + std::to_string(++m_tokens);
                res.set_content(nlohmann::json{{"accessToken", token}}.dump(), "application/json");
            });
        // The list of zones the account may download. Each request must first pass the token
        // check. Then each remaining unit of busyLinks is used up as a 429 with Retry-After 1,
        // before the .nu and .se links are sent as a JSON array.
        m_server.Get("/czds/downloads/links",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard lock(m_mutex);
                         log.push_back("links " + req.get_header_value("Authorization"));
                         if (!Authorised(req, res)) {
                             return;
                         }
                         if (busyLinks > 0) {
                             --busyLinks;
                             res.status = 429;
                             res.set_header("Retry-After", "1");
                             return;
                         }
                         res.set_content(nlohmann::json{m_server.Url("/czds/downloads/nu.zone"),
                                                        m_server.Url("/czds/downloads/se.zone")}
                                             .dump(),
                                         "application/json");
                     });
        // Both zones serve the same bytes, zone. A request with If-None-Match "nu-1" gets 304
        // whichever TLD it names. Otherwise a Range request gets its slice, the first full request
        // after breakFirst is set gets half, and the rest get the whole file, each with ETag
        // "nu-1".
        m_server.Get("/czds/downloads/(nu|se)\\.zone",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard lock(m_mutex);
                         // Logged as the path, then Range, If-Range and If-None-Match joined by
                         // '|', so an unconditional full request reads "zone <path> ||".
                         log.push_back("zone " + req.path + " " + req.get_header_value("Range") +
                                       "|" + req.get_header_value("If-Range") + "|" +
                                       req.get_header_value("If-None-Match"));
                         if (!Authorised(req, res)) {
                             return;
                         }
                         if (req.get_header_value("If-None-Match") == "\"nu-1\"") {
                             res.status = 304;
                             return;
                         }
                         res.set_header("ETag", "\"nu-1\"");
                         const std::string& body = zone;
                         if (req.has_header("Range")) {
                             // The server library answers a Range with 206 and the part asked for.
                             res.set_content(body, "application/gzip");
                             return;
                         }
                         if (breakFirst) {
                             // Half the file, then the connection closes: the client has to resume.
                             breakFirst = false;
                             // With body.size() 1001, half is 500. The provider declares 1001
                             // bytes and writes the first 500 at offset 0; on the next call, at
                             // offset 500, it returns false. The client is left with a short
                             // transfer and must resume with bytes=500-.
                             const std::size_t half = body.size() / 2;
                             res.set_content_provider(body.size(), "application/gzip",
                                                      [this, half](std::size_t offset, std::size_t,
                                                                   httplib::DataSink& sink) {
                                                          if (offset >= half) {
                                                              return false;
                                                          }
                                                          sink.write(zone.data(), half);
                                                          return true;
                                                      });
                             return;
                         }
                         res.set_content(body, "application/gzip");
                     });
        m_server.Start();
    }

    std::string Url(const std::string& path) const { return m_server.Url(path); }
    // Returns the requests logged so far and empties the log, so each phase of a test compares
    // only its own requests. The lock holds off handlers running on server threads.
    std::vector<std::string> TakeLog() {
        std::lock_guard lock(m_mutex);
        return std::exchange(log, {});
    }

    // The bytes served for both zones: the newer .nu fixture, read when the object is built.
    std::string zone = ReadFile(Fixture("nu-2026-08-18.zone.gz"));
    std::string token;                 // the token issued last
    std::vector<std::string> expired;  // tokens answered with 401
    int busyLinks = 0;                 // links requests answered 429 before the list
    bool breakFirst = false;           // the next full download breaks off half-way
    std::vector<std::string> log;

  private:
    // Accepts only "Bearer <token>" for the token issued last. A token listed in expired, a
    // missing header and any older token all get 401.
    bool Authorised(const httplib::Request& req, httplib::Response& res) {
        const std::string given = req.get_header_value("Authorization");
        for (const std::string& old : expired) {
            if (given == "Bearer " + old) {
                res.status = 401;
                return false;
            }
        }
        if (given.empty() || given != "Bearer " + token) {
            res.status = 401;
            return false;
        }
        return true;
    }

    std::mutex m_mutex;
    int m_tokens = 0;
    // Declared last, so it is built after and destroyed before the fields its handlers use.
    FakeServer m_server;
};

class CliCzds : public CliFixture {
  protected:
    void SetUp() override {
        Ok({"list"});
        Account(kUser, kPassword);
    }
    // Appends rather than rewrites. The failure test appends again for each case and expects the
    // last CzdsUser and CzdsPassword to count, down to empty values meaning no account. The API
    // URL is the server root, and the program finds /czds/downloads/links under it.
    void Account(const std::string& user, const std::string& password) {
        std::ofstream(InstallFolder() + "/services.ini", std::ios::app)
            << "CzdsUser=" << user << "\nCzdsPassword=" << password
            << "\nCzdsAuthUrl=" << czds.Url("/api/authenticate") << "\nCzdsApiUrl=" << czds.Url("/")
            << "\n";
    }
    std::string Zones() const { return InstallFolder() + "/zones"; }
    // The file names in the zones folder, sorted so the comparison does not depend on directory
    // order.
    std::vector<std::string> ZoneFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Zones())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Neither the password nor a token in anything the program showed or wrote.
    void ExpectNoSecrets(const CliResult& run) {
        const std::string log = ReadFile(InstallFolder() + "/log.dat");
        // "Bearer" catches any echoed Authorization header, and czds.token is the token issued
        // last. An empty token is skipped because find("") returns 0, which would fail every
        // check.
        for (const std::string& secret :
             {std::string(kPassword), std::string("Bearer"), czds.token}) {
            if (secret.empty()) {
                continue;
            }
            EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << secret;
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        }
    }

    FakeCzds czds;
};

TEST_F(CliCzds, DailyRoundDownloadsOnceKeepsTwoFilesAndStoresTheNamesThatLeft) {
    // Two older days of .nu are kept already; the oldest goes once today's file is in.
    fs::create_directories(Zones());
    // Both older copies hold the 2026-08-17 fixture, so today's diff runs over the same pair as
    // the zone-diff test in CliDropTest and prints the same counts.
    fs::copy_file(Fixture("nu-2026-08-17.zone.gz"), Zones() + "/nu-" + Day(2) + ".zone.gz");
    fs::copy_file(Fixture("nu-2026-08-17.zone.gz"), Zones() + "/nu-" + Day(1) + ".zone.gz");
    // One 429 before the list and one broken download, so this single run has to wait and then
    // resume.
    czds.busyLinks = 1;
    czds.breakFirst = true;

    // ".NU" comes back as ".nu" in the output: case and a leading dot do not matter.
    const CliResult first = cli.Run({"czds", "--tlds", ".NU"});
    ASSERT_EQ(first.exitCode, 0) << Describe(first);
    EXPECT_EQ(first.out, "zone .nu: downloaded " + Zones() + "/nu-" + Day(0) +
                             ".zone.gz\nzone .nu: 4882 names before, 4896 after; 66 left the zone "
                             "on " +
                             Day(0) + ", 80 came in\n");
    // The log order shows the flow: one sign-in, the links call repeated after the 429, the full
    // request, then the resume with If-Range set to the ETag of the broken answer.
    const std::vector<std::string> log = czds.TakeLog();
    // The provider wrote exactly size/2 bytes, so the resume must ask from that offset on.
    const std::string half = std::to_string(czds.zone.size() / 2);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "auth application/json",
                       "links Bearer t1",  // 429, Retry-After 1
                       "links Bearer t1",
                       "zone /czds/downloads/nu.zone ||",  // breaks off half-way
                       "zone /czds/downloads/nu.zone bytes=" + half + "-|\"nu-1\"|",
                   }));
    EXPECT_EQ(ReadFile(Zones() + "/nu-" + Day(0) + ".zone.gz"), czds.zone);
    // Three .nu files are on disk once today's arrives. The Day(2) file is gone, leaving the last
    // two beside nu.diffed and nu.meta.
    EXPECT_EQ(ZoneFiles(),
              (std::vector<std::string>{"nu-" + Day(1) + ".zone.gz", "nu-" + Day(0) + ".zone.gz",
                                        "nu.diffed", "nu.meta"}));
    const std::vector<std::string> expected = Split(ReadFile(Fixture("nu-removed.txt")), '\n');
    // Each name that left the zone sits in Temp with a DomainFacts row dated today and source
    // zone:nu. Together they must be exactly the names in nu-removed.txt.
    EXPECT_EQ(SqlRows(Database(),
                      "SELECT t.URL FROM Temp t JOIN DomainFacts f ON f.URL = t.URL "
                      "WHERE f.Source = 'zone:nu' AND f.LeftZone = '" +
                          Day(0) + "' ORDER BY t.URL"),
              expected);
    // The token is kept for its owner alone.
    struct stat info {};
    // The token file must carry mode 0600: read and write for its owner, nothing for group or
    // others.
    ASSERT_EQ(stat((InstallFolder() + "/czds-token").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ExpectNoSecrets(first);

    // The same day again: the kept token, no download, no second diff.
    const CliResult again = cli.Run({"czds", "--tlds", "nu"});
    ASSERT_EQ(again.exitCode, 0) << Describe(again);
    EXPECT_EQ(again.out, "zone .nu: downloaded today already\n");
    // Only the links call, using t1 read from the kept token: no sign-in and no zone request.
    EXPECT_EQ(czds.TakeLog(), (std::vector<std::string>{"links Bearer t1"}));

    // Only the files: a day whose file is gone asks conditionally and hears "not modified".
    fs::remove(Zones() + "/nu-" + Day(0) + ".zone.gz");
    const CliResult unchanged = cli.Run({"czds", "--tlds", "nu", "--download-only"});
    ASSERT_EQ(unchanged.exitCode, 0) << Describe(unchanged);
    EXPECT_EQ(unchanged.out, "zone .nu: unchanged since the last download\n");
    // The repeated request carries no Range or If-Range, only If-None-Match with "nu-1", the ETag
    // of the earlier download. That is why the fake answers 304.
    EXPECT_EQ(czds.TakeLog(), (std::vector<std::string>{
                                  "links Bearer t1", "zone /czds/downloads/nu.zone ||\"nu-1\""}));
}

TEST_F(CliCzds, AnExpiredTokenSignsInOnceMore) {
    // A token kept from a sign-in an hour ago that the service no longer takes.
    std::ofstream(InstallFolder() + "/czds-token")
        << "user=" << kUser << "\nissued=" << std::time(nullptr) - 3600 << "\ntoken=old\n";
    // Because "old" is expired, the links call draws a 401. The log then shows one sign-in, links
    // retried with t1 and the .se download, and the token file is rewritten with t1.
    czds.expired = {"old"};
    const CliResult run = cli.Run({"czds", "--tlds", "se", "--download-only"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(czds.TakeLog(),
              (std::vector<std::string>{"links Bearer old", "auth application/json",
                                        "links Bearer t1", "zone /czds/downloads/se.zone ||"}));
    EXPECT_NE(ReadFile(InstallFolder() + "/czds-token").find("token=t1\n"), std::string::npos);
}

TEST_F(CliCzds, FailuresExitOneAndStoreNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string password;
        int exitCode;
        std::string message;
    };
    // Exit 2 marks a bad command line and exit 1 a refusal by the service. A lone ',' leaves an
    // empty item, reported as ''. .com is not among the links the fake service lists, hence not
    // approved.
    const Case cases[] = {
        {{"czds", "--tlds", "nu", "x"}, kPassword, 2, "unexpected argument x"},
        {{"czds", "--tlds", "n u"}, kPassword, 2, "--tlds: 'n u' is not a top-level domain"},
        {{"czds", "--tlds", ","}, kPassword, 2, "--tlds: '' is not a top-level domain"},
        {{"czds", "--tlds", "nu"},
         "wrong",
         1,
         "the zone file service refused the sign-in (the server answered 401)"},
        {{"czds", "--tlds", "com"},
         kPassword,
         1,
         "the account is not approved for the zone file of .com"},
    };
    for (const Case& c : cases) {
        // Each case appends its password and removes the kept token, so every run signs in afresh
        // with the credentials just written.
        Account(kUser, c.password);
        fs::remove(InstallFolder() + "/czds-token");
        const CliResult run = cli.Run(c.args);
        SCOPED_TRACE(Describe(run));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find("kestrova-cli: " + c.message), std::string::npos);
        ExpectNoSecrets(run);
    }
    // An empty user and password, appended last, stand for no account at all.
    Account("", "");
    const CliResult none = cli.Run({"czds"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no account for the zone file service"), std::string::npos);
    // No case, the refused sign-in included, may leave rows in Temp.
    EXPECT_EQ(SqlRows(Database(), "SELECT COUNT(*) FROM Temp"), (std::vector<std::string>{"0"}));
}

}  // namespace

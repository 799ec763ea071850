// The filter run for real: the rule pass on the database, and the network tests of job 4
// against a fake web on 127.0.0.1 whose hosts answer with any status a test sets.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "JobsFixture.h"
#include "RawReplyServer.h"
#include "app/Settings.h"
#include "db/FilterRules.h"

namespace {

using namespace std::chrono;

// A port on 127.0.0.1 that refuses every connection: bound, so that nothing else takes it
// while the test runs, but not listening.
class RefusingPort {
  public:
    RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot bind a port on 127.0.0.1";
        }
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(m_fd); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return m_port; }

  private:
    int m_fd;
    int m_port = 0;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<StFilter> Execute(const FilterChoices& choices) {
    return std::make_unique<StFilter>(MakeExecutionFilter(choices));
}

}  // namespace

class FilterJobs : public JobsFixture {
  protected:
    struct Reply {
        int status = 200;
        std::string body;
        std::string location;
        milliseconds delay{0};
    };

    void SetUp() override {
        JobsFixture::SetUp();
        // Every failure these tests want is immediate; a slow machine must not add any.
        SetSettingTimeout(10);
        // This web answers for every host instead of the fixture's: a host with a reply of
        // its own gets that status, any other is served from the fixture's pages.
        site.Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::string target = req.target;
            if (target.rfind("http://", 0) == 0) {
                target = target.substr(7);
            } else {
                target = req.get_header_value("Host") + target;
            }
            const std::string host = target.substr(0, target.find('/'));
            std::optional<Reply> reply;
            std::optional<std::string> page;
            {
                std::lock_guard lock(webMutex);
                requests.push_back(target);
                if (const auto it = replies.find(host); it != replies.end()) {
                    reply = it->second;
                } else if (const auto p = pages.find(target); p != pages.end()) {
                    page = p->second;
                }
            }
            if (reply) {
                if (reply->delay > milliseconds::zero()) {
                    site.Pause(reply->delay);
                }
                res.status = reply->status;
                if (!reply->location.empty()) {
                    res.set_header("Location", reply->location);
                }
                res.set_content(reply->body, "text/html");
            } else if (page) {
                res.set_content(*page, "text/html");
            } else {
                res.status = 404;
                res.set_content("<html><body>not here</body></html>", "text/html");
            }
        });
        site.Start();
        setenv("http_proxy", site.Url("").c_str(), 1);
        // Addresses on 127.0.0.1 are reached directly: refused ports and raw servers.
        setenv("no_proxy", "127.0.0.1", 1);
    }

    void TearDown() override {
        JobsFixture::TearDown();
        unsetenv("no_proxy");
    }

    void SetReply(const std::string& host, int status, const std::string& body,
                  const std::string& location = "", milliseconds delay = milliseconds(0)) {
        std::lock_guard lock(webMutex);
        replies[host] = Reply{status, body, location, delay};
    }

    // Temp holds exactly these domains.
    void Domains(const std::vector<std::string>& urls) {
        Sql("DELETE FROM [Temp]");
        for (const std::string& url : urls) {
            Sql("INSERT INTO [Temp] (URL) VALUES ('" + url + "')");
        }
    }

    // Runs a filter to its end; the domains left in Temp.
    std::vector<std::string> Filter(const FilterChoices& choices) {
        doc->StartFilter(Execute(choices));
        EXPECT_TRUE(WaitIdle());
        return FlushAndList();
    }

    int RequestsTo(const std::string& prefix) {
        const auto all = Requests();
        return static_cast<int>(std::count_if(
            all.begin(), all.end(), [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }));
    }

    std::vector<std::string> UrlsNow() {
        std::vector<GridRow> rows;
        doc->DomainDB()->FillGrid("Temp", rows, "URL", "URL ASC");
        std::vector<std::string> urls;
        for (const GridRow& row : rows) {
            urls.push_back(row[0]);
        }
        return urls;
    }

    std::map<std::string, Reply> replies;
    FakeServer site{16};
};

TEST_F(FilterJobs, NameAndZoneRulesDeleteAtOnceStartNoThreadAndBeep) {
    Domains({"www.cars.com", "www.cars.co.uk", "www.1cars.com", "7up.com", "shop.com.au",
             "shop.net.au", "www.bikes.com"});
    FilterChoices choices;
    choices.zones[0] = true;  // .com
    choices.zones[5] = true;  // .com.au
    choices.removeStartDigit = true;
    choices.removeExactly = "www.bikes";

    doc->StartFilter(Execute(choices));
    // Deleted before the call returns, with nothing queued and no job counted.
    EXPECT_EQ(UrlsNow(), (std::vector<std::string>{"shop.com.au", "www.cars.com"}));
    EXPECT_EQ(doc->DomainDB()->PendingCommands(), 0u);
    EXPECT_FALSE(doc->IsBusy());
    EXPECT_EQ(doc->LiveJobs(), 0);
    EXPECT_EQ(frontEnd.beeps.load(), 1);  // the two-tone notification
    EXPECT_GE(frontEnd.reloads.load(), 1);
    EXPECT_TRUE(Requests().empty());

    // Nothing at all checked: nothing deleted, still the notification.
    doc->StartFilter(Execute(FilterChoices{}));
    EXPECT_EQ(UrlsNow(), (std::vector<std::string>{"shop.com.au", "www.cars.com"}));
    EXPECT_EQ(frontEnd.beeps.load(), 2);
}

TEST_F(FilterJobs, RulePassReadsExpiryDatesAndTouchesOnlyItsTable) {
    Domains({});
    Sql("INSERT INTO [Temp] (URL, ExpiryDate) VALUES ('far.com', '2024-09-01'), "
        "('near.com', '2024-06-20'), ('past.com', '2024-01-05'), ('next-year.com', '2025-01-05'), "
        "('odd.com', 'soon'), ('none.com', NULL)");
    Sql("INSERT INTO [Main] (URL, ExpiryDate) VALUES ('main-far.com', '2024-09-01')");
    StFilter filter;
    filter.ExpireMoreThan = 30;
    const LocalDateTime now{2024y / June / 15, hours(9)};
    EXPECT_EQ(doc->DomainDB()->ApplyFilterRules("Temp", filter, now), DBR_OK);
    EXPECT_EQ(UrlsNow(), (std::vector<std::string>{"near.com", "next-year.com", "none.com",
                                                   "odd.com", "past.com"}));
    EXPECT_EQ(FlushAndList("Main"), (std::vector<std::string>{"main-far.com"}));

    doc->DomainDB()->CloseDatabase();
    EXPECT_EQ(doc->DomainDB()->ApplyFilterRules("Temp", filter, now), DBR_NOT_OPEN);
}

TEST_F(FilterJobs, ListedTestKeepsOnlyDomainsListedInEveryReachableEngine) {
    // LookSmart's page breaks off after showing the listing; AOL cannot be reached at all.
    RawReplyServer partial("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<html>Listed here",
                           RawReplyServer::Ending::kClose);
    RawReplyServer down("", RawReplyServer::Ending::kReset);
    Sql("UPDATE [Engines] SET QueryListed='" + partial.Url("/ls?q=!K") +
        "', ListedSearchFor='Listed' WHERE Name='LookSmart'");
    Sql("UPDATE [Engines] SET QueryListed='" + down.Url("/aol?q=!K") +
        "', ListedSearchFor='Listed' WHERE Name='AOL'");
    Sql("UPDATE [Engines] SET QueryListed='http://yahoo-dir.test/search?p=!K', "
        "ListedSearchFor='!We did not find' WHERE Name='Yahoo'");
    Sql("UPDATE [Engines] SET QueryListed='http://dmoz-dir.test/search?q=!K', "
        "ListedSearchFor='Category:' WHERE Name='DMOZ'");
    ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);

    Page("yahoo-dir.test", "/search?p=www.in-both.com", "<html>1 result</html>");
    Page("dmoz-dir.test", "/search?q=in-both.com", "<html>Category: Autos</html>");
    Page("yahoo-dir.test", "/search?p=www.yahoo-only.com", "<html>1 result</html>");
    Page("dmoz-dir.test", "/search?q=yahoo-only.com", "<html>No match</html>");
    Page("yahoo-dir.test", "/search?p=www.dmoz-only.com",
         "<html>We did not find results for www.dmoz-only.com</html>");
    Page("dmoz-dir.test", "/search?q=dmoz-only.com", "<html>Category: Autos</html>");
    Domains({"www.in-both.com", "www.yahoo-only.com", "www.dmoz-only.com"});

    FilterChoices choices;
    choices.listed = {true, true, false, false, false, false, true, true};
    // An engine that never answered is no reason to delete: only the two directories decide.
    EXPECT_EQ(Filter(choices), (std::vector<std::string>{"www.in-both.com"}));
    // DMOZ is asked without "www.", and not at all once Yahoo has said no.
    EXPECT_EQ(RequestsTo("dmoz-dir.test/search?q=in-both.com"), 1);
    EXPECT_EQ(RequestsTo("dmoz-dir.test/search?q=dmoz-only.com"), 0);
    // The page that broke off was used and its break logged, once per domain.
    const std::string log = ReadFile(dir.path() + "/log.dat");
    for (const std::string domain :
         {"www.in-both.com", "www.yahoo-only.com", "www.dmoz-only.com"}) {
        EXPECT_NE(log.find(domain + " Exception in ReadString of CFilterLinks "), std::string::npos)
            << log;
    }
}

TEST_F(FilterJobs, AnEngineWithoutListingQueryEndsEveryThreadAfterTheRulePass) {
    Sql("UPDATE [Engines] SET QueryListed='' WHERE Name='Hotbot'");
    ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    Domains({"a.com", "b.com", "c.net"});
    FilterChoices choices;
    choices.zones[0] = true;   // .com
    choices.listed[3] = true;  // Hotbot
    EXPECT_EQ(Filter(choices), (std::vector<std::string>{"a.com", "b.com"}));
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(frontEnd.beeps.load(), 1);  // only the end of the batch

    // An empty Temp starts no thread at all.
    Domains({});
    FilterChoices states;
    states.states[7] = true;
    EXPECT_EQ(Filter(states), (std::vector<std::string>{}));
    EXPECT_EQ(doc->LiveJobs(), 0);
}

TEST_F(FilterJobs, SiteStatesRemoveByTheCheckedBoxes) {
    // Fewer connections at once than the fake web's listen queue holds.
    SetSettingThreads(3);
    const RefusingPort refusing;
    const std::string refused = "127.0.0.1:" + std::to_string(refusing.port());
    SetReply("ok.test", 200, "<html><body>hello</body></html>");
    SetReply("bodyless.test", 200, "<html><script>location='x'</script></html>");
    SetReply("moved.test", 301, "", "http://elsewhere.test/");
    SetReply("found.test", 302, "", "http://elsewhere.test/");
    SetReply("missing.test", 404, "<html><body>gone</body></html>");
    SetReply("forbidden.test", 403, "<html><body>no</body></html>");
    SetReply("broken.test", 500, "<html><body>oops</body></html>");
    SetReply("bad.test", 400, "<html><body>bad</body></html>");
    SetReply("elsewhere.test", 200, "<html><body>the target</body></html>");
    const std::vector<std::string> all{"ok.test",     "bodyless.test", "moved.test",
                                       "found.test",  "missing.test",  "forbidden.test",
                                       "broken.test", "bad.test",      refused};
    const auto without = [&all](std::vector<std::string> gone) {
        std::vector<std::string> left;
        for (const std::string& url : all) {
            if (std::find(gone.begin(), gone.end(), url) == gone.end()) {
                left.push_back(url);
            }
        }
        std::sort(left.begin(), left.end());
        return left;
    };
    struct Case {
        std::string what;
        int removeStatus;
        std::vector<std::string> gone;
    };
    const std::vector<Case> cases{
        {"URL ok", kStateUrlOk, {"ok.test", "bodyless.test"}},
        {"file not found", kStateFileNotFound, {"missing.test", "bad.test"}},
        {"URL redirect",
         kStateUrlRedirect,
         {"bodyless.test", "moved.test", "found.test", "bad.test"}},
        {"Can't connect, permission denied, Can't find server",
         kStateCantConnect | kStatePermissionDenied | kStateCantFindServer,
         {"forbidden.test", "broken.test", "bad.test", refused}},
    };
    for (const Case& c : cases) {
        Domains(all);
        FilterChoices choices;
        choices.states = StatesFromMask(c.removeStatus);
        EXPECT_EQ(Filter(choices), without(c.gone)) << c.what;
    }
    // Redirects are seen, not followed.
    EXPECT_EQ(RequestsTo("elsewhere.test"), 0);
}

TEST_F(FilterJobs, RegistrationTestMarksAvailableDomainsAndDeletesTakenOnes) {
    ServicesConfig services = doc->Services();
    services.RegistrarBase = "http://registrar.test/";
    doc->SetServices(services);
    const std::string ask = "/domains/Register.asp?SLD=";
    Page("registrar.test", ask + "free-name&&TLD=com",
         "<html><input name=d value=\"free-name.com\"></html>");
    Page("registrar.test", ask + "o%27neil&&TLD=co.uk",
         "<html><input name=d value=\"o'neil.co.uk\"></html>");
    Page("registrar.test", ask + "taken&&TLD=net", "<html>Sorry, taken.net is registered</html>");
    Domains({"www.free-name.com", "o''neil.co.uk", "www.taken.net", "www.localhost"});

    FilterChoices choices;
    choices.eliminateRegistered = true;
    EXPECT_EQ(Filter(choices),
              (std::vector<std::string>{"o'neil.co.uk", "www.free-name.com", "www.localhost"}));
    std::vector<GridRow> rows;
    doc->DomainDB()->FillGrid("Temp", rows, "URL, RegAvailable", "URL ASC");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[1][1], "1");
    EXPECT_EQ(rows[2][1], "?");  // no dot after "www.": not asked, not marked
    EXPECT_EQ(RequestsTo("registrar.test"), 3);

    // A registrar that cannot be reached keeps every domain unmarked.
    RawReplyServer down("", RawReplyServer::Ending::kReset);
    services.RegistrarBase = down.Url("/");
    doc->SetServices(services);
    Domains({"www.free-name.com", "www.taken.net"});
    EXPECT_EQ(Filter(choices), (std::vector<std::string>{"www.free-name.com", "www.taken.net"}));
    rows.clear();
    doc->DomainDB()->FillGrid("Temp", rows, "RegAvailable");
    EXPECT_EQ(rows, (std::vector<GridRow>{{"?"}, {"?"}}));
}

TEST_F(FilterJobs, ASecondStartLeavesTheFirstStartsListAlone) {
    SetSettingThreads(2);
    std::vector<std::string> slow;
    for (int i = 0; i < 6; ++i) {
        slow.push_back("slow" + std::to_string(i) + ".test");
        SetReply(slow.back(), 200, "<html><body>up</body></html>", "", milliseconds(150));
    }
    Domains(slow);
    FilterChoices first;
    first.states[7] = true;  // URL ok: every one of them goes
    doc->StartFilter(Execute(first));
    const auto deadline = steady_clock::now() + seconds(10);
    while (Requests().empty() && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    // The second start loads the same rows into a list of its own and tests them for
    // something none of them is.
    FilterChoices second;
    second.states[2] = true;  // file not found
    doc->StartFilter(Execute(second));
    ASSERT_TRUE(WaitIdle());
    // The first start still went through all its domains.
    EXPECT_EQ(FlushAndList(), (std::vector<std::string>{}));
    for (const std::string& host : slow) {
        EXPECT_EQ(RequestsTo(host + "/"), 2) << host;
    }
}

TEST_F(FilterJobs, StopEndsTheThreadsWithoutJudgingTheSiteBeingAsked) {
    SetSettingThreads(1);
    std::vector<std::string> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back("hang" + std::to_string(i) + ".test");
        SetReply(slow.back(), 200, "<html><body>up</body></html>", "", seconds(5));
    }
    Domains(slow);
    FilterChoices choices;
    choices.states = StatesFromMask(kStateCantConnect | kStateFileNotFound | kStateUrlOk);
    doc->StartFilter(Execute(choices));
    const auto deadline = steady_clock::now() + seconds(10);
    while (Requests().empty() && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    doc->Stop();
    ASSERT_TRUE(WaitIdle(seconds(3)));
    // The broken-off fetch is no "Can't connect", and no further domain was asked.
    EXPECT_EQ(FlushAndList(), slow);
    EXPECT_EQ(Requests().size(), 1u);
}

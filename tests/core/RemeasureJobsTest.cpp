// The update job (grid command Update) and the monitoring job measure rows again against a fake
// web on 127.0.0.1 and write the figures into the table the rows came from.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "JobsFixture.h"
#include "app/Settings.h"

namespace {

using Figures = std::vector<long long>;

constexpr const char* kSearchEngines[] = {"MSN",    "Google",    "AOL",  "Altavista",
                                          "Hotbot", "AllTheWeb", "Alexa"};
constexpr const char* kDirectories[] = {"Yahoo", "DMOZ", "LookSmart"};

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A link-query page whose count follows "Results: ".
std::string CountPage(const std::string& count) {
    return "<html><head><title>links</title></head>\n<body>\n<p>Results: " + count +
           " pages</p>\n</body></html>\n";
}

std::string BodyPage(const std::string& text) {
    return "<html><body><p>" + text + "</p></body></html>";
}

// A server for a hundred clients at once: the library listens with a backlog of 5, which that
// many threads connecting together overflow; listening again on the bound socket raises it.
class ManyClientsWeb : public httplib::Server {
  public:
    ManyClientsWeb() {
        new_task_queue = [] { return new httplib::ThreadPool(128); };
        set_keep_alive_timeout(1);
    }
    ~ManyClientsWeb() {
        if (thread_.joinable()) {
            stop();
            thread_.join();
        }
    }
    bool Start() {
        port_ = bind_to_any_port("127.0.0.1");
        if (port_ <= 0 || ::listen(svr_sock_, 256) != 0) {
            return false;
        }
        thread_ = std::thread([this] { listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return is_running();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    std::thread thread_;
    int port_ = -1;
};

}  // namespace

class RemeasureJobs : public JobsFixture {
  protected:
    void SetUp() override {
        JobsFixture::SetUp();
        // Every engine asks its own host: "<name>.test/link?q=" or "<name>.test/listed?q=".
        for (const char* engine : kSearchEngines) {
            Sql("UPDATE [Engines] SET QueryLinkTo='http://" + LowerCase(engine) +
                ".test/link?q=!K', SearchFor='Results: ', SearchForNum=1, LinkToResPos=0 "
                "WHERE Name='" +
                engine + "'");
        }
        for (const char* directory : kDirectories) {
            Sql("UPDATE [Engines] SET QueryListed='http://" + LowerCase(directory) +
                ".test/listed?q=!K', ListedSearchFor='Listed:' WHERE Name='" + directory + "'");
        }
        Sql("UPDATE [Engines] SET ListedSearchFor='!Nothing found' WHERE Name='LookSmart'");
        ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    }

    // The ten engine columns of a row, in engine order, as stored (after the flush).
    Figures RowFigures(const std::string& table, const std::string& domain) {
        doc->Handle1124();
        Figures figures;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(doc->DomainDB()->DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* query = nullptr;
            const std::string sql =
                "SELECT MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Yahoo,DMOZ,LookSmart "
                "FROM [" +
                table + "] WHERE URL=?1";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(query, 1, domain.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(query) == SQLITE_ROW) {
                    for (int c = 0; c < 10; ++c) {
                        figures.push_back(sqlite3_column_int64(query, c));
                    }
                }
            }
            sqlite3_finalize(query);
        }
        sqlite3_close(db);
        return figures;
    }

    // The MSN column of a row; -2 when there is no such row.
    long long Msn(const std::string& table, const std::string& domain) {
        const Figures figures = RowFigures(table, domain);
        return figures.empty() ? -2 : figures.front();
    }

    std::vector<std::string> SortedRequests() {
        std::vector<std::string> asked = Requests();
        std::sort(asked.begin(), asked.end());
        return asked;
    }

    bool ProgressShown(const std::string& text) {
        std::lock_guard lock(frontEnd.mutex);
        return std::find(frontEnd.progressTexts.begin(), frontEnd.progressTexts.end(), text) !=
               frontEnd.progressTexts.end();
    }
};

TEST_F(RemeasureJobs, UpdateMeasuresAllTenEnginesIntoTheTableOfTheGrid) {
    const Figures unmeasured(10, -1);
    Sql("INSERT INTO [Temp] (URL) VALUES('www.same.com')");
    Sql("INSERT INTO [Main] (URL) VALUES('www.same.com')");
    Page("msn.test", "/link?q=www.same.com", CountPage("1,234"));
    Page("google.test", "/link?q=www.same.com", BodyPage("no hits here"));  // no count: 0
    Page("aol.test", "/link?q=www.same.com", "Results: 55");  // no body: left as it was
    // Only the leading digits of the window count, so the page cannot reach the SQL.
    Page("altavista.test", "/link?q=www.same.com", CountPage("12');DELETE FROM [Main];--"));
    Page("hotbot.test", "/link?q=www.same.com", CountPage("98765432109876"));
    Page("alltheweb.test", "/link?q=www.same.com", CountPage("7"));
    Page("alexa.test", "/link?q=www.same.com", CountPage("3"));
    // Directories by the listed rule: a page that loads is not enough.
    Page("yahoo.test", "/listed?q=www.same.com", BodyPage("Sorry, not in here"));
    Page("dmoz.test", "/listed?q=same.com", BodyPage("Listed: same.com"));
    Page("looksmart.test", "/listed?q=www.same.com", BodyPage("Nothing found"));

    doc->StartUpdate("Main", {"www.same.com"});
    ASSERT_TRUE(WaitIdle());
    const Figures measured{1234, 0, -1, 12, 2147483647, 7, 3, 0, 1, 0};
    EXPECT_EQ(RowFigures("Main", "www.same.com"), measured);
    EXPECT_EQ(RowFigures("Temp", "www.same.com"), unmeasured);
    EXPECT_EQ(Requests().size(), 10u);

    doc->StartUpdate("Temp", {"www.same.com"});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RowFigures("Temp", "www.same.com"), measured);
    EXPECT_EQ(doc->DomainDB()->CountRows("Main"), 1);
}

TEST_F(RemeasureJobs, MonitoringMeasuresEachMonitoredRowOnTheEnginesItWasMeasuredOn) {
    Sql("INSERT INTO [Main] (URL, MSN, Monitoring) VALUES('www.mon.com', 120, 1)");
    Sql("INSERT INTO [Main] (URL, Monitoring) VALUES('www.never.com', 1)");
    Sql("INSERT INTO [Main] (URL, MSN, Monitoring) VALUES('www.quiet.com', 5, 0)");
    Sql("INSERT INTO [Main] (URL, Google, Yahoo, Monitoring) VALUES('www.dir.com', 9, 1, 1)");
    Page("msn.test", "/link?q=www.mon.com", CountPage("300"));
    Page("google.test", "/link?q=www.dir.com", BodyPage("Results: none"));
    Page("yahoo.test", "/listed?q=www.dir.com", BodyPage("Sorry, not in here"));

    doc->StartMonitoring();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(SortedRequests(), (std::vector<std::string>{"google.test/link?q=www.dir.com",
                                                          "msn.test/link?q=www.mon.com",
                                                          "yahoo.test/listed?q=www.dir.com"}));
    EXPECT_EQ(RowFigures("Main", "www.mon.com"),
              (Figures{300, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    // No count is 0 and a directory that does not list the domain 0, as in the update.
    EXPECT_EQ(RowFigures("Main", "www.dir.com"), (Figures{-1, 0, -1, -1, -1, -1, -1, 0, -1, -1}));
    EXPECT_EQ(RowFigures("Main", "www.never.com"), Figures(10, -1));
    EXPECT_EQ(RowFigures("Main", "www.quiet.com"),
              (Figures{5, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    // The row without a measured engine still took its step.
    EXPECT_TRUE(ProgressShown(" Progress: 100 %"));
}

TEST_F(RemeasureJobs, EngineWithoutQueryEndsTheJobAndATemplateWithoutPlaceEndsTheDomain) {
    Sql("INSERT INTO [Temp] (URL) VALUES('a.com'), ('b.com')");
    for (const char* domain : {"a.com", "b.com"}) {
        Page("msn.test", std::string("/link?q=") + domain, CountPage("40"));
    }

    // Google has no link query: the job ends at the first domain, which keeps its figures too.
    Sql("UPDATE [Engines] SET QueryLinkTo='' WHERE Name='Google'");
    ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    doc->StartUpdate("Temp", {"a.com", "b.com"});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Requests(), std::vector<std::string>{"msn.test/link?q=a.com"});
    EXPECT_EQ(RowFigures("Temp", "a.com"), Figures(10, -1));
    EXPECT_EQ(RowFigures("Temp", "b.com"), Figures(10, -1));

    // A query without the domain's place: what came before it is written, the rest of that
    // domain's engines are not asked, and the next domain is measured.
    Sql("UPDATE [Engines] SET QueryLinkTo='http://google.test/static' WHERE Name='Google'");
    ASSERT_EQ(doc->DomainDB()->LoadEngines(), DBR_OK);
    doc->StartUpdate("Temp", {"a.com", "b.com"});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(SortedRequests(),
              (std::vector<std::string>{"msn.test/link?q=a.com", "msn.test/link?q=a.com",
                                        "msn.test/link?q=b.com"}));
    const Figures msnOnly{40, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(RowFigures("Temp", "a.com"), msnOnly);
    EXPECT_EQ(RowFigures("Temp", "b.com"), msnOnly);
}

TEST_F(RemeasureJobs, EachStartKeepsItsOwnMonitoringList) {
    SetSettingThreads(1);
    Sql("INSERT INTO [Main] (URL, MSN, Monitoring) VALUES('first.com', 1, 1), ('second.com', 1, "
        "1)");
    web.server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
        if (req.target.find("first.com") != std::string::npos) {
            web.Pause(std::chrono::milliseconds(300));
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    Page("msn.test", "/link?q=first.com", CountPage("11"));
    Page("msn.test", "/link?q=second.com", CountPage("22"));

    doc->StartMonitoring();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // What another start does to the manager's list while the first page is on its way.
    doc->DomainDB()->LoadMonitorLinks(0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Msn("Main", "first.com"), 11);
    EXPECT_EQ(Msn("Main", "second.com"), 22);
}

TEST_F(RemeasureJobs, AHundredThreadsMeasureEveryMonitoredRowExactlyOnce) {
    constexpr int kRows = 300;
    SetSettingThreads(100);
    SetSettingTimeout(10);
    Sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRows - 1) +
        ") INSERT INTO [Main] (URL, MSN, Monitoring) SELECT 'd' || i || '.com', 0, 1 FROM n");

    // Every row's page gives its own number as the count.
    std::mutex mutex;
    std::vector<std::string> asked;
    std::atomic<int> busiest{0};
    std::atomic<int> inFlight{0};
    ManyClientsWeb many;
    many.Get("(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        const int now = ++inFlight;
        busiest = std::max(busiest.load(), now);
        const std::string target = req.target;
        {
            std::lock_guard lock(mutex);
            asked.push_back(target);
        }
        const auto from = target.find("q=d");
        const auto to = target.find(".com", from);
        const std::string number =
            from == std::string::npos ? "0" : target.substr(from + 3, to - from - 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --inFlight;
        res.set_content(CountPage(number), "text/html");
    });
    ASSERT_TRUE(many.Start());
    setenv("http_proxy", many.Url().c_str(), 1);

    doc->StartMonitoring();
    ASSERT_TRUE(WaitIdle(std::chrono::seconds(60)));
    std::vector<std::string> expected;
    for (int i = 0; i < kRows; ++i) {
        expected.push_back("http://msn.test/link?q=d" + std::to_string(i) + ".com");
    }
    std::sort(expected.begin(), expected.end());
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, expected);
    for (int i = 0; i < kRows; ++i) {
        const std::string domain = "d" + std::to_string(i) + ".com";
        ASSERT_EQ(Msn("Main", domain), i) << domain;
    }
    // The rows were shared out among many threads, not worked through by a few.
    EXPECT_GT(busiest.load(), 10);
}

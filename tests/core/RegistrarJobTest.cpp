// The registrar check asks a fake registrar on 127.0.0.1 about every domain of Temp and marks
// RegAvailable from the answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "JobsFixture.h"
#include "LocalPorts.h"
#include "RawReplyServer.h"
#include "SqlRows.h"
#include "app/Settings.h"

namespace {

// The registrar's answer for a name it offers: the name stands in the form's value.
std::string OfferPage(const std::string& domain) {
    return "<html><body><form><input name=\"domain\" value=\"" + domain +
           "\"></form></body></html>";
}

}  // namespace

class RegistrarJob : public JobsFixture {
  protected:
    void SetUp() override {
        JobsFixture::SetUp();
        UseRegistrar("http://registrar.test/");
    }

    void UseRegistrar(const std::string& base) {
        ServicesConfig services = doc->Services();
        services.RegistrarBase = base;
        doc->SetServices(services);
    }

    // A registrar on a server of its own, reached without the fake web.
    void UseOwnRegistrar(const std::string& base) {
        unsetenv("http_proxy");
        UseRegistrar(base);
    }

    // "domain:RegAvailable" for every row of Temp, by domain (after the flush).
    std::vector<std::string> Marks() {
        doc->Handle1124();
        return SqlRows(doc->DomainDB()->DatabasePath(),
                       "SELECT URL || ':' || RegAvailable FROM [Temp] ORDER BY URL");
    }

    // The highest percentage the progress showed.
    int HighestPercent() {
        std::lock_guard lock(frontEnd.mutex);
        int highest = 0;
        for (const std::string& text : frontEnd.progressTexts) {
            highest = std::max(highest, std::atoi(text.c_str() + text.find(':') + 1));
        }
        return highest;
    }
};

TEST_F(RegistrarJob, MarksEveryDomainByTheMarkerInItsPage) {
    // An empty Temp starts nothing.
    doc->StartRegistrarCheck(std::make_unique<StPopularityJob>());
    EXPECT_FALSE(doc->IsBusy());

    Sql("INSERT INTO [Temp] (URL) VALUES('www.name.com'), ('plain.co.uk'), ('www.taken.com'), "
        "('www.nodot'), ('o''brien.com')");
    const std::string path = "/domains/Register.asp?SLD=";
    Page("registrar.test", path + "name&&TLD=com", OfferPage("name.com"));
    Page("registrar.test", path + "plain&&TLD=co.uk", OfferPage("plain.co.uk"));
    Page("registrar.test", path + "taken&&TLD=com", "<html><body>taken.com is taken</body></html>");
    Page("registrar.test", path + "o%27brien&&TLD=com", OfferPage("o'brien.com"));

    doc->StartRegistrarCheck(std::make_unique<StPopularityJob>());
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> asked = Requests();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"registrar.test" + path + "name&&TLD=com",
                                               "registrar.test" + path + "o%27brien&&TLD=com",
                                               "registrar.test" + path + "plain&&TLD=co.uk",
                                               "registrar.test" + path + "taken&&TLD=com"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"o'brien.com:1", "plain.co.uk:1", "www.name.com:1",
                                                 "www.nodot:-1", "www.taken.com:0"}));
    // Five rows and the closing step make six; the domain without a dot took none.
    EXPECT_EQ(HighestPercent(), 4 * 100 / 6);
}

TEST_F(RegistrarJob, UnreachableRegistrarLeavesEveryDomainUnmarked) {
    UseOwnRegistrar("http://127.0.0.1:" + std::to_string(ClosedPort()));
    Sql("INSERT INTO [Temp] (URL) VALUES('a.com'), ('b.com')");
    doc->StartRegistrarCheck(std::make_unique<StPopularityJob>());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Marks(), (std::vector<std::string>{"a.com:-1", "b.com:-1"}));
    EXPECT_EQ(HighestPercent(), 2 * 100 / 3);
}

TEST_F(RegistrarJob, ReadErrorIsLoggedAndThePartialPageStillSearched) {
    RawReplyServer broken(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
        "<html><body><input value=\"cut.com\">",
        RawReplyServer::Ending::kReset);
    UseOwnRegistrar(broken.Url("/"));
    Sql("INSERT INTO [Temp] (URL) VALUES('www.cut.com')");
    doc->StartRegistrarCheck(std::make_unique<StPopularityJob>());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Marks(), std::vector<std::string>{"www.cut.com:1"});
    EXPECT_NE(ReadFile(dir.file("log.dat"))
                  .find("www.cut.com Exception in ReadString of CLinksRegAvail "),
              std::string::npos);
}

TEST_F(RegistrarJob, StopIsReadBeforeEachDomain) {
    FakeServer registrar;
    std::atomic<int> asked{0};
    registrar.Get("/domains/Register.asp", [&](const httplib::Request&, httplib::Response& res) {
        if (++asked == 1) {
            g_bStop = 1;  // the Stop flag alone: no transfer is cut by it
        }
        res.set_content("<html><body>taken</body></html>", "text/html");
    });
    registrar.Start();
    UseOwnRegistrar(registrar.Url("/"));
    Sql("INSERT INTO [Temp] (URL) VALUES('a.com'), ('b.com'), ('c.com'), ('d.com')");
    doc->StartRegistrarCheck(std::make_unique<StPopularityJob>());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(asked.load(), 1);
}

TEST_F(RegistrarJob, SilentRegistrarIsCutByTheTimeOutAndEachStartKeepsItsList) {
    SetSettingTimeout(1);
    FakeServer registrar;
    registrar.Get("/domains/Register.asp",
                  [&](const httplib::Request& req, httplib::Response& res) {
                      const std::string name = req.get_param_value("SLD");
                      if (name == "silent") {
                          registrar.Pause(std::chrono::seconds(30));
                      }
                      res.set_content(OfferPage(name + ".com"), "text/html");
                  });
    registrar.Start();
    UseOwnRegistrar(registrar.Url("/"));
    Sql("INSERT INTO [Temp] (URL) VALUES('silent.com'), ('next.com')");

    doc->StartRegistrarCheck(std::make_unique<StPopularityJob>());
    // Another start fills the manager's list anew while the first domain waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    doc->DomainDB()->LoadFilterLinks("Temp", " WHERE 0");
    // Without the time-out the silent answer would hold the check for half a minute.
    ASSERT_TRUE(WaitIdle(std::chrono::seconds(15)));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"next.com:1", "silent.com:-1"}));
}

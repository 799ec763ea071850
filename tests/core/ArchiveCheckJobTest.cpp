// The archive check end to end against a fake capture index on 127.0.0.1 that answers in the
// real server's JSON shapes: a header row, `[]` for nothing, a resume key after an empty row,
// and 429 with Retry-After.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceJobsFixture.h"
#include "SqlRows.h"
#include "jobs/StRegistryCheck.h"

namespace {

using CdxReply = QueuedReply;

const std::string kHeader = "[[\"timestamp\",\"statuscode\"],\n";

}  // namespace

class ArchiveCheck : public ServiceJobsFixture {
  protected:
    ArchiveCheck() : ServiceJobsFixture({200, "[]", ""}) {}

    void SetUp() override {
        ServiceJobsFixture::SetUp();
        cdx.Get("/cdx/search/cdx", [this](const httplib::Request& req, httplib::Response& res) {
            const CdxReply reply =
                Answer(req.get_param_value("url") + "#" + req.get_param_value("resumeKey"), res);
            {
                std::lock_guard lock(mutex);
                queries.push_back(req.target);
            }
            res.set_content(reply.body, "application/json");
        });
        cdx.Start();
        ServicesConfig services = doc->Services();
        services.ArchiveCdxUrl = cdx.Url("/cdx/search/cdx");
        services.ArchivePerMinute = 60000;
        doc->SetServices(services);
    }

    // Runs a check; "URL|First|Last|LastOk|Captures|Years" of the checked rows by URL.
    std::vector<std::string> Check(const ArchiveCheckRequest& request) {
        std::string error;
        EXPECT_GT(doc->StartArchiveCheck(request, error), 0) << error;
        EXPECT_TRUE(WaitIdle(std::chrono::seconds(30)));
        doc->Handle1124();
        return SqlRows(doc->DomainDB()->DatabasePath(),
                       "SELECT t.URL || '|' || f.ArchiveFirst || '|' || f.ArchiveLast || '|' || "
                       "f.ArchiveLastOk || '|' || f.ArchiveCaptures || '|' || f.ArchiveYears "
                       "FROM [" +
                           request.table +
                           "] t JOIN DomainFacts f ON f.URL = t.URL "
                           "WHERE f.ArchiveChecked IS NOT NULL ORDER BY t.URL");
    }

    std::mutex mutex;
    std::vector<std::string> queries;
    FakeServer cdx{8};
};

TEST_F(ArchiveCheck, SummarisesEveryShapeOfAnswer) {
    Reply("old.com#", {{200,
                        kHeader + "[\"19990101000000\",\"200\"],\n[\"20050505000000\",\"301\"],\n"
                                  "[],\n[\"com,old)/ 20050505000000\"]]",
                        ""}});
    Reply("old.com#com,old)/ 20050505000000",
          {{200, kHeader + "[\"20050506000000\",\"200\"],\n[\"20190101000000\",\"-\"]]", ""}});
    Reply("limited.com#",
          {{429, "Too Many Requests", "1"}, {200, kHeader + "[\"20100101000000\",\"200\"]]", ""}});
    Reply("broken.com#", {{200, "<html>error</html>", ""}});
    Reply("example.co.uk#", {{200, kHeader + "[\"20200202000000\",\"404\"]]", ""}});
    Sql("INSERT INTO [Main] (URL) VALUES ('old.com'), ('never.com'), ('limited.com'), "
        "('broken.com'), ('www.shop.example.co.uk')");
    ArchiveCheckRequest request;
    request.table = "Main";
    EXPECT_EQ(Check(request), (std::vector<std::string>{
                                  "limited.com|2010-01-01|2010-01-01|2010-01-01|1|2010:1",
                                  "never.com||||0|",
                                  "old.com|1999-01-01|2019-01-01|2005-05-06|4|1999:1,2005:2,2019:1",
                                  "www.shop.example.co.uk|2020-02-02|2020-02-02||1|2020:1",
                              }));
    // A broken answer stores nothing; the 429 was waited out.
    const auto limited = Arrivals("limited.com#");
    ASSERT_EQ(limited.size(), 2u);
    EXPECT_GE(limited[1] - limited[0], std::chrono::milliseconds(950));
    EXPECT_EQ(Arrivals("example.co.uk#").size(), 1u);  // the registrable domain is asked
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(queries.empty());
        EXPECT_NE(queries.front().find("matchType=domain&output=json"), std::string::npos);
    }

    // The monitored domains' history got a row each.
    std::vector<HistoryRow> rows;
    std::string error;
    ASSERT_TRUE(doc->DomainDB()->GetHistory("old.com", rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].archiveCaptures, 4);

    // Unchecked: only the one whose answer was broken is asked again.
    const auto before = Arrivals("old.com#").size();
    request.scope = ArchiveScope::Unchecked;
    Check(request);
    EXPECT_EQ(Arrivals("old.com#").size(), before);
    EXPECT_EQ(Arrivals("broken.com#").size(), 2u);
}

TEST_F(ArchiveCheck, AStartThatIsNoCheckOfItsKindIsRefused) {
    Sql("INSERT INTO [Temp] (URL) VALUES ('old.com')");
    std::string error;
    EXPECT_EQ(doc->StartTableJob(JobType::ArchiveCheck, TableJobRows{},
                                 std::make_unique<StRegistryCheck>(), error),
              -1);
    EXPECT_EQ(doc->StartTableJob(JobType::Monitor, TableJobRows{}, {}, error), -1);
    EXPECT_FALSE(doc->IsBusy());
    EXPECT_TRUE(Arrivals("old.com#").empty());
}

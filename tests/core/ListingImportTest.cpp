// The deleted-domains listing site: the page reader, and the import job's three-step form
// exchange against a fake site.

#include <gtest/gtest.h>

#include <mutex>

#include "JobsFixture.h"
#include "TestServices.h"
#include "jobs/CDelSiteImport.h"
#include "jobs/ListingParser.h"

namespace {

// One result row as the site writes it: the domain 15 characters after "&#9", the status at
// least 20 characters after the domain.
std::string Entry(const std::string& domain, const std::string& status) {
    // After the domain come "</a></td><td>" (13 characters) and 12 spaces. That puts the status 25
    // characters past the end of the domain, beyond the 20 the parser's layout needs.
    return "<tr><td>&#9;<a href=\"x\">" + domain + "</a></td><td>" + std::string(12, ' ') + status +
           "</td></tr>\n";
}

// Rows are named name<offset>.com upward, and the statuses alternate: even rows read as deleted,
// odd rows as on hold. The optional form carries the hidden s, sp and rf fields that the parser
// copies for the next request. Its values hold a space and an ampersand, so their encoding shows
// in the posted body.
std::string ResultsPage(int count, int offset, bool withNextForm) {
    std::string page = "<html><head><title>Deleted domains</title></head><body>\n";
    page += "<p>Displaying domains" + std::string(60, ' ') + "</p>\n";
    for (int i = 0; i < count; ++i) {
        const std::string domain = "name" + std::to_string(offset + i) + ".com";
        page += Entry(domain, i % 2 == 0 ? "DELETED on 12/01/26" : "ON HOLD since 11/30/26");
    }
    if (withNextForm) {
        page +=
            "<form><input type=submit name=nextpage value=\"Next Page\">"
            "<input type=hidden name=\"s\" value=\"200\">"
            "<input type=hidden name=\"sp\" value=\"p 2\">"
            "<input type=hidden name=\"rf\" value=\"r&f\"></form>\n";
    }
    page += "</body></html>\n";
    return page;
}

}  // namespace

TEST(ListingParser, ReadsEntriesNotesAndTheNextPageFields) {
    ListingNextPage next;
    // A full page of 100 rows with the form means more may follow. So endLoop stays false, and
    // next takes the three hidden values as they stand, unencoded.
    ListingPage page = ParseListingPage(ResultsPage(100, 0, true), next);
    ASSERT_EQ(page.commands.size(), 100u);
    EXPECT_EQ(page.entries, 100);
    EXPECT_EQ(page.commands[0], "Gwww.name0.com,DELETED on 12/01/26");
    EXPECT_EQ(page.commands[1], "Gwww.name1.com,ON HOLD since 11/30/26");
    EXPECT_FALSE(page.endLoop);
    EXPECT_EQ(next.s, "200");
    EXPECT_EQ(next.sp, "p 2");
    EXPECT_EQ(next.rf, "r&f");

    // With 99 rows the import ends. The next-page fields are left untouched, as the kept "keep"
    // value shows.
    ListingNextPage untouched{"keep", "these", "values"};
    page = ParseListingPage(ResultsPage(99, 0, true), untouched);
    EXPECT_EQ(page.commands.size(), 99u);
    EXPECT_TRUE(page.endLoop);  // fewer than 100 entries: the import ends
    EXPECT_EQ(untouched.s, "keep");

    // None of these has usable result rows: one page has no body, one has no "Displaying" line,
    // and one is a real page cut after 200 characters. Each must end the loop rather than loop on
    // bad input.
    for (const std::string& broken :
         {std::string("<html>Displaying no body</html>"), std::string("<body>nothing</body>"),
          ResultsPage(3, 0, false).substr(0, 200)}) {
        ListingNextPage none;
        EXPECT_TRUE(ParseListingPage(broken, none).endLoop);
    }
    // The cid read keeps the first 11 characters of the 13 in the link. The sid is read from the
    // value attribute even with a blank before "=". A tag without a value gives an empty string.
    EXPECT_EQ(ReadListingCid("<a href=\"search.shtml?cid=ABCDEFGHIJKLM\">"), "ABCDEFGHIJK");
    EXPECT_EQ(ReadListingSid("<input type=hidden name=\"sid\" value =\"S-123\">"), "S-123");
    EXPECT_EQ(ReadListingSid("<input name=\"sid\">"), "");
}

class ListingImport : public JobsFixture {
  protected:
    void SetUp() override {
        JobsFixture::SetUp();
        unsetenv("http_proxy");
        // The search page answers the first two steps differently. Without a cid it returns the
        // link that carries the cid; with a cid it returns the form holding the sid.
        site.Get("/search.shtml", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            if (req.has_param("cid")) {
                res.set_content("<form><input type=hidden name=\"sid\" value =\"SID42\"></form>",
                                "text/html");
            } else {
                res.set_content("<a href=\"search.shtml?cid=CID12345678xyz\">search</a>",
                                "text/html");
            }
        });
        site.Post(
            "/cgi-bin/browse.pl", [this](const httplib::Request& req, httplib::Response& res) {
                Record(req);
                // A body that starts with "nextpage=" is a follow-up and gets 99 rows beginning at
                // name100, which ends the import. Any other post is the first search and gets 100
                // rows plus the next-page form.
                const bool next = req.body.rfind("nextpage=", 0) == 0;
                res.set_content(next ? ResultsPage(99, 100, false) : ResultsPage(100, 0, true),
                                "text/html");
            });
        site.Start();
        ServicesConfig services = TestServices();
        services.ListingHost = "127.0.0.1:" + std::to_string(site.port());
        doc->SetServices(services);
    }

    void Record(const httplib::Request& req) {
        // The fake site's handlers add to seen while the test reads it, so both sides take this
        // lock.
        std::lock_guard lock(siteMutex);
        seen.push_back(req);
    }

    std::mutex siteMutex;
    std::vector<httplib::Request> seen;
    FakeServer site;
};

// The search text holds a space and an ampersand. The posted body must therefore send them as "+"
// and "%26".
TEST_F(ListingImport, ThreeStepExchangeImportsEveryPageWithNotes) {
    auto request = std::make_unique<StListingRequest>();
    request->strText1 = "a b&c";
    request->strCond2 = "-2";
    doc->StartSiteImport(std::move(request));
    ASSERT_TRUE(WaitIdle());

    const auto urls = FlushAndList();
    // 100 + 99 = 199 rows. The odd rows are on hold: 50 on the first page and 49 on the second,
    // giving 99 such notes.
    EXPECT_EQ(urls.size(), 199u);
    EXPECT_EQ(doc->DomainDB()->CountRows("Temp", " WHERE Notes='ON HOLD since 11/30/26'"), 99);

    std::lock_guard lock(siteMutex);
    // The four requests are the bare search page, the search page with its cid, the first post,
    // and one next-page post.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].get_header_value("User-Agent"), CDelSiteImport::kAgent);
    EXPECT_EQ(seen[0].get_header_value("Accept"), CDelSiteImport::kAccept);
    EXPECT_EQ(seen[1].get_param_value("cid"), "CID12345678");
    EXPECT_EQ(seen[2].body,
              "cid=CID12345678&dz=-1&dt=0&db=60&stt1=1&str1=a+b%26c&stt2=-2&str2=&lct=0&xh=0&"
              "xd=0&Submit=Show+Domains&sid=SID42");
    EXPECT_EQ(seen[2].get_header_value("Referer"),
              "http://127.0.0.1:" + std::to_string(site.port()) + "/search.shtml?cid=CID12345678");
    EXPECT_EQ(seen[2].get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    // The follow-up repeats cid and sid, copies s, sp and rf from the first page's form, and
    // encodes "p 2" as "p+2" and "r&f" as "r%26f".
    EXPECT_EQ(seen[3].body,
              "nextpage=Next+Page&cid=CID12345678&sid=SID42&s=200&sp=p+2&dz=-1&dt=0&db=60&stt1=1&"
              "str1=a+b%26c&stt2=-2&str2=&lct=0&xh=0&xd=0&rf=r%26f");
}

TEST_F(ListingImport, ASiteThatAnswersSomethingElseImportsNothingAndEnds) {
    ServicesConfig services = TestServices();
    services.ListingHost = web.Url("").substr(7);  // the generic fake web: 404 pages only
    doc->SetServices(services);
    doc->StartSiteImport(std::make_unique<StListingRequest>());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(FlushAndList().empty());
}

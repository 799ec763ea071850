// Which names of a real result page are candidates: only names under a top-level domain of
// the root zone. The pages are real ones (tests/fixtures/results/README.md says where from).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "FileText.h"
#include "jobs/Extraction.h"
#include "jobs/RootZoneTld.h"

namespace {

// A saved page as a job reads it: its lines joined without line breaks.
std::string SavedPage(const std::string& name) {
    std::string page =
        ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/results/" + name);
    page.erase(
        std::remove_if(page.begin(), page.end(), [](char c) { return c == '\r' || c == '\n'; }),
        page.end());
    return page;
}

bool Contains(const std::vector<std::string>& hosts, std::string_view host) {
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

}  // namespace

TEST(HarvestPrecisionTest, RootZoneTopLevelDomains) {
    struct Case {
        const char* host;
        bool ok;
    };
    const Case cases[] = {
        {"example.com", true},
        {"www.example.co.uk", true},
        {"shop.example.DE", true},
        {"example.com.", true},
        {"xn--80ak6aa92e.xn--p1ai", true},
        {"example.museum", true},
        {"www.w3schools.com.ico", false},
        {"www.example.com.png", false},
        {"localhost", false},
        {"192.168.0.1", false},
        {"example.invalid-tld", false},
        {"com", false},
        {"", false},
        {"example.", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasRootZoneTld(c.host), c.ok) << c.host;
    }
}

TEST(HarvestPrecisionTest, RealResultPagesYieldOnlyRealNames) {
    struct PageCase {
        const char* file;
        const char* site;
        const char* expected;  // a result's host the page must yield
    };
    const PageCase pages[] = {
        {"duckduckgo-page2.html", "duckduckgo.com", "www.guru99.com"},
        {"bing-page1.html", "bing.com", nullptr},
    };
    for (const PageCase& p : pages) {
        SCOPED_TRACE(p.file);
        const std::string page = SavedPage(p.file);
        ASSERT_FALSE(page.empty());
        const PageScan scan = ScanResultPage(page, p.site, HarvestFilters{});
        EXPECT_FALSE(scan.hosts.empty());
        for (const std::string& host : scan.hosts) {
            EXPECT_TRUE(HasRootZoneTld(host)) << host;
        }
        if (p.expected != nullptr) {
            EXPECT_TRUE(Contains(scan.hosts, p.expected));
            // The favicon address of the same result is not a name.
            EXPECT_FALSE(Contains(scan.hosts, std::string(p.expected) + ".ico"));
        }
    }
}

#include "jobs/Extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace {

// Named for FindBody's answer when no usable tag exists; ScanLinks takes the same value to mean
// nothing is scanned.
constexpr std::size_t kNoBody = std::string_view::npos;

// A result page with one anchor per link, after some head text that holds a link of its own.
std::string PageWithLinks(const std::vector<std::string>& links) {
    // The head link lies before the body, and linkCount is expected to equal the number of links
    // passed, so the head link must never be counted.
    std::string page = "<html><head><link href=\"http://head-link.com/\"></head><body>";
    for (const std::string& link : links) {
        // The closing quote ends each host, as the delimiter cases show.
        page += "<a href=\"" + link + "\">x</a> ";
    }
    return page + "</body></html>";
}

// "A" + host for each entry of a found list.
std::vector<std::string> PushesFor(std::string_view found) {
    std::vector<std::string> pushes;
    while (!found.empty()) {
        const std::size_t comma = found.find(',');
        pushes.push_back("A" + std::string(found.substr(7, comma - 7)));
        found.remove_prefix(comma + 1);
    }
    return pushes;
}

// Lower case wins when present, so "<html><BODY><body>" gives 12. The upper-case form is only
// tried when no lower-case tag exists, so "<body><p><BODY>" gives npos, as do a mixed-case tag, a
// tag at offset 0 and a truncated one.
TEST(ExtractionBody, LowerCaseTagFirstAndNeverAtTheStart) {
    struct Case {
        std::string page;
        std::size_t expected;
    };
    const Case cases[] = {
        {"<html><body>", 6},
        {"<html><BODY bgcolor=white>", 6},
        {"<html><Body>", kNoBody},
        {"<body><p>text</p>", kNoBody},
        {"<BODY>", kNoBody},
        // "<BODY" is looked for only when "<body" is absent.
        {"<html><BODY><body>", 12},
        {"<body><p><BODY>", kNoBody},
        {"", kNoBody},
        {"x<bod", kNoBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(FindBody(c.page), c.expected);
    }
}

// The text after the second-to-last dot is kept, so "a.example.co.uk" gives "co.uk" and a trailing
// dot leaves "com.".
TEST(ExtractionDomain, LastTwoLabels) {
    struct Case {
        std::string_view candidate;
        std::string_view expected;
    };
    const Case cases[] = {
        {"http://shop.example.org", "example.org"}, {"http://example.org", "example.org"},
        {"http://a.example.co.uk", "co.uk"},        {"http://www.example.com", "example.com"},
        {"http://www.example.com.", "com."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(RegistrableDomain(c.candidate), c.expected);
    }
}

TEST(ExtractionDomain, ExcludedByDomainSubstringOrAddressPrefix) {
    struct Case {
        std::string_view candidate;
        bool excluded;
    };
    const Case cases[] = {
        {"http://www.google.com", true},
        {"http://google.com", true},
        {"http://pagead.doubleclick.net", true},
        {"http://www.wikipedia.org", true},
        {"http://adnxs.com", true},  // the last entry of the second list
        // Substrings of the list are excluded too.
        {"http://news.e.com", true},      // in google.com
        {"http://shop.pedia.org", true},  // in wikipedia.org
        {"http://bing.co", true},         // in bing.com
        {"http://www.example.com", false},
        {"http://abing.com", false},
        {"http://bing.comm", false},
        {"http://google.com.example.net", false},
        {"http://a.example.co.uk", false},
        {"http://192.168.0.1", true},
        {"http://10.169.254.7", true},
        {"http://10.0.0.1", false},
        {"192.168.1.1", false},  // only after the first character
        {"x192.168.1.1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(IsExcludedCandidate(c.candidate), c.excluded);
    }
    // Every piece of the list holding one dot, as a registrable domain, is excluded.
    for (std::size_t from = 0; from < kExcludedDomains.size(); ++from) {
        for (std::size_t to = from + 1; to <= kExcludedDomains.size(); ++to) {
            const std::string_view piece = kExcludedDomains.substr(from, to - from);
            if (std::count(piece.begin(), piece.end(), '.') == 1) {
                ASSERT_TRUE(IsExcludedCandidate("http://" + std::string(piece))) << piece;
            }
        }
    }
    // Pins the list's layout: it starts with "bing.com,", keeps wikipedia.org and doubleclick.net
    // adjacent, and ends with a comma.
    EXPECT_EQ(kExcludedDomains.substr(0, 9), "bing.com,");
    EXPECT_NE(kExcludedDomains.find("wikipedia.org,doubleclick.net,"), std::string_view::npos);
    EXPECT_TRUE(kExcludedDomains.ends_with("adnxs.com,"));
}

TEST(ExtractionLinks, HostsCutFromTheBody) {
    struct Case {
        std::string name;
        std::string page;
        std::vector<std::string> hosts;
    };
    const std::string kTenShortLinks = [] {
        std::string page = "x<body>";
        for (int i = 0; i < 10; ++i) {
            page += "www.abcd/";
        }
        return page;
    }();
    const Case cases[] = {
        {"head links are not scanned",
         "<head><link href=\"http://head-link.com/\"></head><body><a href=\"http://abcd.com/\">",
         {"abcd.com"}},
        {"4-char host taken, 3-char ignored",
         "x<body><a href=\"http://ab.c/\"><a href=\"http://abc/\">",
         {"ab.c"}},
        {"# and = stay in the host",
         "x<body><a href=\"http://abcd.com#top\">www.efgh.com=1&x",
         {"abcd.com#top", "www.efgh.com=1"}},
        {"https and plain www",
         "x<body> https://secure.example.com/a see www.example.org.</p>",
         {"secure.example.com", "www.example.org."}},
        {"www kept after the scheme",
         "x<body><a href='http://www.example.com/'>",
         {"www.example.com"}},
        {"www before a later link",
         "x<body> www.first.com http://second.com/",
         {"www.first.com", "second.com"}},
        {"every delimiter ends a host",
         "x<body> www.a1\"www.a2<www.a3>www.a4 www.a5'www.a6;www.a7,www.a8:www.a9)www.b1("
         "www.b2&www.b3%www.b4+www.b5?www.b6\\www.b7/ and the rest of the page text",
         {"www.a1", "www.a2", "www.a3", "www.a4", "www.a5", "www.a6", "www.a7", "www.a8", "www.a9",
          "www.b1", "www.b2", "www.b3", "www.b4", "www.b5", "www.b6", "www.b7"}},
        {"NUL bytes belong to the host", "x<body>\0http://ab\0cd.com/\0"s, {"ab\0cd.com"s}},
        // The remaining text starts with the scheme: a "www." further on is taken instead.
        {"scheme at the start skipped for a later www",
         "x<body> http://first.com/http://www.second.com/",
         {"first.com", "www.second.com"}},
        {"scheme right after the body tag",
         "x<body>http://first.com/ www.second.com/",
         {"www.second.com"}},
        {"scheme at the start taken when no www follows",
         "x<body>http://first.com/ x",
         {"first.com"}},
        {"www at the start skipped for a later scheme",
         "x<body>www.first.com/ http://second.com/",
         {"second.com"}},
        {"www at the start taken when no scheme follows",
         "x<body>www.first.com/ x",
         {"www.first.com"}},
        {"no delimiter after the host ends the scan", "x<body>http://abcd.com", {}},
        {"page cut inside a link", "x<body><a href=\"http://", {}},
        {"incomplete schemes", "x<body>http:/abcd.com/ https:abcd.com/ httpx://abcd.com/", {}},
        {"body tag at the end", "x<body", {}},
        // A long run of short links is taken to its end.
        {"dense short links",
         kTenShortLinks,
         {"www.abcd", "www.abcd", "www.abcd", "www.abcd", "www.abcd", "www.abcd", "www.abcd",
          "www.abcd", "www.abcd", "www.abcd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> hosts;
        // The body offset comes from FindBody, so each case tests both functions together.
        const int count = ScanLinks(c.page, FindBody(c.page),
                                    [&](std::string_view host) { hosts.emplace_back(host); });
        EXPECT_EQ(hosts, c.hosts);
        EXPECT_EQ(count, static_cast<int>(c.hosts.size()));
    }
    // With npos as the body offset nothing is scanned even though the text holds a link, and the
    // callback must never run.
    EXPECT_EQ(ScanLinks("http://abcd.com/", kNoBody, [](std::string_view) { ADD_FAILURE(); }), 0);
}

TEST(ExtractionResultPage, CandidateChecksInOrder) {
    struct Case {
        std::string name;
        std::vector<std::string> links;
        std::string site;
        HarvestFilters filters;
        std::string found;
    };
    const Case cases[] = {
        {"engine's own links",
         {"http://www.engine.test/next", "http://other.org/", "https://img.engine.test/"},
         "engine.test",
         {},
         "http://other.org,"},
        {"an empty site text yields nothing", {"http://other.org/"}, "", {}, ""},
        {"hosts without a dot", {"http://localhost/", "http://intranet/"}, "engine.test", {}, ""},
        {"excluded domains and their substrings",
         {"http://www.google.com/", "http://ads.doubleclick.net/", "http://shop.e.com/",
          "http://fine-site.org/"},
         "engine.test",
         {},
         "http://fine-site.org,"},
        {"excluded address prefixes",
         {"http://192.168.1.20/", "http://169.254.0.9:8080/", "http://10.0.0.1/"},
         "engine.test",
         {},
         "http://10.0.0.1,"},
        {"URL including on the candidate",
         {"http://shop.alpha.com/", "https://beta.com/", "www.shop.gamma.com/"},
         "engine.test",
         {.urlIncluding = "shop"},
         "http://shop.alpha.com,http://www.shop.gamma.com,"},
        {"URL including sees the http:// form of https links",
         {"https://www.alpha.com/", "http://beta.com/"},
         "engine.test",
         {.urlIncluding = "http://www."},
         "http://www.alpha.com,"},
        {"URL excluding",
         {"http://alpha.com/", "http://beta.net/"},
         "engine.test",
         {.urlExcluding = ".net"},
         "http://alpha.com,"},
        {"both URL filters",
         {"http://shop.alpha.com/", "http://shop.beta.net/", "http://gamma.com/"},
         "engine.test",
         {.urlIncluding = "shop", .urlExcluding = ".net"},
         "http://shop.alpha.com,"},
        {"repeats within the page",
         {"http://abcd.com/1", "https://abcd.com/2", "www.abcd.com/", "http://www.abcd.com/x"},
         "engine.test",
         {},
         "http://abcd.com,http://www.abcd.com,"},
        // The repeat test is a substring test on the found list.
        {"prefix of an earlier host",
         {"http://www.abcd.com/", "http://www.abc/", "http://www.abcd.co/", "http://abcd.com/"},
         "engine.test",
         {},
         "http://www.abcd.com,http://abcd.com,"},
        {"longer host after its prefix",
         {"http://www.abc/", "http://www.abcd.com/"},
         "engine.test",
         {},
         "http://www.abc,http://www.abcd.com,"},
        {"page including: found list only",
         {"http://alpha.com/", "http://beta.com/"},
         "engine.test",
         {.pageIncluding = "cars"},
         "http://alpha.com,http://beta.com,"},
        {"page excluding: found list only",
         {"http://alpha.com/"},
         "engine.test",
         {.pageExcluding = "casino"},
         "http://alpha.com,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = PageWithLinks(c.links);
        const PageScan scan = ScanResultPage(page, c.site, c.filters);
        EXPECT_EQ(scan.found, c.found);
        // linkCount counts every link seen, accepted or not.
        EXPECT_EQ(scan.linkCount, static_cast<int>(c.links.size()));
        const std::vector<std::string> accepted = PushesFor(c.found);
        std::vector<std::string> hosts;
        for (const std::string& push : accepted) {
            // Hosts are the pushes without their leading "A".
            hosts.push_back(push.substr(1));
        }
        EXPECT_EQ(scan.hosts, hosts);
        // With a page filter set nothing is pushed, yet found and hosts are still filled.
        EXPECT_EQ(scan.pushes, c.filters.HasPageFilter() ? std::vector<std::string>{} : accepted);
    }
}

// A mixed-case tag and a tag at offset 0 both leave no body, so the link in each page is never
// counted.
TEST(ExtractionResultPage, NoBodyNoLinks) {
    for (const std::string& page :
         {"<html><Body><a href=\"http://abcd.com/\">"s, "<body><a href=\"http://abcd.com/\">"s}) {
        const PageScan scan = ScanResultPage(page, "engine.test", {});
        EXPECT_EQ(scan.linkCount, 0);
        EXPECT_EQ(scan.found, "");
        EXPECT_TRUE(scan.pushes.empty());
    }
}

TEST(ExtractionCrawlPage, OwnDomainAndQueuedHostsDropped) {
    struct Case {
        std::string name;
        std::vector<std::string> links;
        HarvestFilters filters;
        std::string found;
        std::vector<std::string> asked;  // commands handed to alreadyQueued, in order
    };
    const Case cases[] = {
        {"own domain",
         {"http://www.start.com/about", "http://blog.start.com/", "http://other.com/"},
         {},
         "http://other.com,",
         {"Aother.com"}},
        {"already queued: exact command only",
         {"http://queued.com/", "http://www.queued.com/"},
         {},
         "http://www.queued.com,",
         {"Aqueued.com", "Awww.queued.com"}},
        {"checks of the keyword job follow",
         {"http://localhost/", "http://www.google.com/", "http://192.168.0.1/", "http://gamma.net/",
          "http://beta.com/", "http://beta.com/again"},
         {.urlExcluding = ".net"},
         "http://beta.com,",
         {"Awww.google.com", "A192.168.0.1", "Agamma.net", "Abeta.com", "Abeta.com"}},
        {"page filter: nothing pushed, hosts still reported",
         {"http://alpha.com/", "http://beta.com/"},
         {.pageExcluding = "casino"},
         "http://alpha.com,http://beta.com,",
         {"Aalpha.com", "Abeta.com"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // std::less<> lets contains take the string_view the callback receives without building a
        // std::string.
        const std::set<std::string, std::less<>> queued = {"Aqueued.com"};
        const std::string page = PageWithLinks(c.links);
        const PageScan scan =
            ScanCrawlPage(page, "start.com", c.filters, [&](std::string_view command) {
                asked.emplace_back(command);
                return queued.contains(command);
            });
        EXPECT_EQ(scan.found, c.found);
        EXPECT_EQ(scan.linkCount, static_cast<int>(c.links.size()));
        EXPECT_EQ(asked, c.asked);
        const std::vector<std::string> accepted = PushesFor(c.found);
        std::vector<std::string> hosts;
        for (const std::string& push : accepted) {
            hosts.push_back(push.substr(1));
        }
        EXPECT_EQ(scan.hosts, hosts);
        EXPECT_EQ(scan.pushes, c.filters.HasPageFilter() ? std::vector<std::string>{} : accepted);
    }
}

// Pass 1 reads text between tags after a lower-case body tag. A mixed-case tag or no usable tag
// skips the pass, text inside scripts and segments that look like code are ignored, and the search
// is case-sensitive. Once the excluding text is found the test stops: an including text further on
// is never seen, while one found earlier stays set.
TEST(ExtractionPageContent, BothPasses) {
    struct Case {
        std::string name;
        std::string page;
        std::string_view including;
        std::string_view excluding;
        bool includingFound;
        bool excludingFound;
    };
    // Pass 2 reads single-quoted strings in script blocks anywhere in the page, head included.
    // Tags inside a string are removed, but a string left with "<>" or an unclosed tag does not
    // match. Strings holding "/", "=", "+" or braces are dropped, as are empty ones. Without an
    // excluding text only the first surviving string of each script is tested; with one, every
    // string is. Pass 2 is skipped after pass 1 finds the excluding text, and an unclosed script
    // is not read.
    const Case cases[] = {
        // Pass 1: text between tags.
        {"visible text", "<html><body><p>Cheap cars here</p></body>", "cars", "", true, false},
        {"case-sensitive", "<html><body><p>Cheap cars here</p></body>", "Cars", "", false, false},
        {"excluding text", "<html><body><p>casino</p></body>", "", "casino", false, true},
        {"text before the body", "<html><title>cars</title><body><p>x</p></body>", "cars", "",
         false, false},
        {"mixed-case body tag", "<html><Body><p>cars</p></Body>", "cars", "", false, false},
        {"no body", "<body><p>cars casino</p>", "cars", "casino", false, false},
        {"later segment", "<html><body><p>one</p><p>two cars</p>", "cars", "", true, false},
        {"script code", "<html><body><script>cars</script><SCRIPT>cars</SCRIPT>", "cars", "", false,
         false},
        {"code-like text",
         "<html><body><p>var cars</p><p>if(cars)</p><p>if (cars)</p>"
         "<p>document.cars</p>",
         "cars", "", false, false},
        {"segment ending a script string", "<html><body><p>cars('<i>x</i>')</p>", "cars", "", false,
         false},
        {"both found", "<html><body><p>cars</p><p>casino</p>", "cars", "casino", true, true},
        {"excluding ends the test", "<html><body><p>casino</p><p>cars</p>", "cars", "casino", false,
         true},
        {"neither", "<html><body><p>boats</p>", "cars", "casino", false, false},
        // Pass 2: single-quoted strings in scripts.
        {"written by script", "<html><body><script>document.write('Cheap cars');</script>", "cars",
         "", true, false},
        {"scripts before the body count",
         "<html><head><script>w('cars')</script></head><body><p>x</p>", "cars", "", true, false},
        {"tag removed", "<html><body><script>document.write('ca<b>rs here');</script>", "cars", "",
         true, false},
        {"tag right after a removed tag is skipped",
         "<html><body><script>document.write('<i>ca</i>rs');</script>", "cars", "", false, false},
        {"empty tag pair stays", "<html><body><script>document.write('cars <>');</script>", "cars",
         "", false, false},
        {"unclosed tag", "<html><body><script>document.write('cars <b');</script>", "cars", "",
         false, false},
        {"forbidden characters",
         "<html><body><script>w('cars/x');w('a=cars');w('cars+');w('{cars}');</script>", "cars", "",
         false, false},
        {"empty pair skipped", "<html><body><script>f('','cars');</script>", "cars", "", true,
         false},
        {"first surviving string decides", "<html><body><script>f('hello');g('cars');</script>",
         "cars", "", false, false},
        {"dropped strings do not decide", "<html><body><script>f('a/b');g('cars');</script>",
         "cars", "", true, false},
        {"next script judged on its own",
         "<html><body><script>f('hello')</script><script>g('cars')</script>", "cars", "", true,
         false},
        {"with an excluding text every string counts",
         "<html><body><script>f('hello');g('cars');</script>", "cars", "casino", true, false},
        {"excluding in a script", "<html><body><script>w('big casino')</script>", "cars", "casino",
         false, true},
        {"pass 2 skipped after excluding", "<html><body><p>casino</p><script>w('cars')</script>",
         "cars", "casino", false, true},
        {"unclosed script", "<html><body><script>w('cars')", "cars", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageContentFlags flags;
        // Fresh flags for each case, since PageContentTest reports through them.
        PageContentTest(c.page, c.including, c.excluding, flags);
        EXPECT_EQ(flags.includingFound, c.includingFound);
        EXPECT_EQ(flags.excludingFound, c.excludingFound);
    }
}

// An including text demands includingFound and no excludingFound. An excluding text alone accepts
// unless it was found, and with neither text every page passes. Unset flags therefore reject a
// page only when an including text is set.
TEST(ExtractionPageContent, Decision) {
    struct Case {
        std::string_view including;
        std::string_view excluding;
        PageContentFlags flags;
        bool accepted;
    };
    const Case cases[] = {
        // A page that could not be fetched or has no body leaves both flags unset.
        {"cars", "", {}, false},
        {"", "casino", {}, true},
        {"cars", "casino", {}, false},
        {"cars", "", {.includingFound = true}, true},
        {"", "casino", {.excludingFound = true}, false},
        {"cars", "casino", {.includingFound = true}, true},
        {"cars", "casino", {.includingFound = true, .excludingFound = true}, false},
        {"", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.including) + "/" + std::string(c.excluding));
        EXPECT_EQ(PageAccepted(c.flags, c.including, c.excluding), c.accepted);
    }
}

// From the cases: the quoted value after "document.location", with or without ".href" or blanks,
// is returned. An occurrence at offset 0, a bare "location", or an unclosed or empty quote gives
// an empty result, and a later unclosed occurrence leaves the earlier target in place.
TEST(ExtractionRedirect, LastQuotedTarget) {
    struct Case {
        std::string page;
        std::string target;
    };
    const Case cases[] = {
        {"<html><script>document.location = \"/next.html\";</script>", "/next.html"},
        {"<script>document.location=\"a.htm\";if(x)window.document.location=\"/b.htm\"", "/b.htm"},
        {"<script>document.location.href=\"?id=1\"</script>", "?id=1"},
        {"<script>location=\"/a\"</script>", ""},
        {"document.location=\"/a\"", ""},  // at the very start
        {"x document.location=\"/a\" document.location=\"/b", "/a"},
        {"x document.location=\"/a", ""},
        {"x document.location", ""},
        {"x document.location=\"\"", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(ScriptRedirect(c.page), c.target);
    }
}

// Pages built to break naive scanners: everything must end, in linear time, inside the text.
TEST(ExtractionHostileInput, EndsAndStaysInBounds) {
    // About 300000 bytes per page, large enough that work growing with the square of the length
    // would stand out in the run time.
    const std::size_t kSize = 300000;
    auto repeat = [&](std::string_view head, std::string_view unit) {
        std::string page(head);
        while (page.size() < kSize) {
            page += unit;
        }
        return page;
    };
    std::string binary;
    // An odd multiplier modulo 256 cycles through every byte value, NUL included, and gives the
    // same bytes on every run.
    for (std::size_t i = 0; i < kSize; ++i) {
        binary.push_back(static_cast<char>((i * 7919) % 256));
    }
    const std::string pages[] = {
        repeat("x<body>", "www."),
        repeat("x<body>", "http://"),
        repeat("x<body>", "https://a"),
        repeat("x<body>http://", "a"),
        repeat("x<body>", "http"),
        repeat("x<body>", ":"),
        repeat("x<body>", "."),
        repeat("x<body>", "ww."),
        repeat("x<body>", "https:/"),
        repeat("x<body>", "http://www.abcd/"),
        repeat("x<body>", "<"),
        repeat("x<body>", ">"),
        repeat("x<body>", "><"),
        repeat("x<body><script>", "'<a"),
        repeat("x<body><script>'", "<b>"),
        repeat("x<body><script>'", "<<<>"),
        repeat("x<body>", "<script>"),
        repeat("x<body>", "<script></script>w('a<b>');"),
        repeat("x ", "document.location\""),
        repeat("x ", "document.location"),
        "x<body>" + binary,
        binary,
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 20));
        // urlIncluding "a" lets hosts holding an "a" reach the found list, and pageIncluding turns
        // pushing off, so the found-list path gets the heavy traffic.
        const HarvestFilters filters{.urlIncluding = "a", .pageIncluding = "zzz"};
        const PageScan scan = ScanResultPage(page, "engine.test", filters);
        EXPECT_LE(scan.found.size(), page.size() + 8 * static_cast<std::size_t>(scan.linkCount));
        // Nothing is reported as queued, so every host goes through all the crawl checks.
        ScanCrawlPage(page, "start.test", {}, [](std::string_view) { return false; });
        PageContentFlags flags;
        // Run with and without an excluding text, since that choice changes which script strings
        // pass 2 tests.
        PageContentTest(page, "zzz", "", flags);
        PageContentTest(page, "zzz", "yyy", flags);
        // A target is cut from the page, so it cannot be longer than the page.
        EXPECT_LE(ScriptRedirect(page).size(), page.size());
    }
}

}  // namespace

// The archive's capture index: the query, the answer's JSON shapes, the summary.

#include <gtest/gtest.h>

#include "jobs/ArchiveCdx.h"

TEST(ArchiveCdx, QueryAsksForOneRowPerDayOfTheWholeDomain) {
    EXPECT_EQ(ArchiveCdxQueryUrl("http://127.0.0.1:8080/cdx", "example.co.uk", ""),
              "http://127.0.0.1:8080/cdx?url=example.co.uk&matchType=domain&output=json"
              "&fl=timestamp,statuscode&collapse=timestamp:8&showResumeKey=true&limit=10000");
    EXPECT_EQ(ArchiveCdxQueryUrl("http://h/cdx?key=1", "a.com", "com,a)/ 2002+x", 5),
              "http://h/cdx?key=1&url=a.com&matchType=domain&output=json"
              "&fl=timestamp,statuscode&collapse=timestamp:8&showResumeKey=true&limit=5"
              "&resumeKey=com%2Ca%29%2F+2002%2Bx");
}

TEST(ArchiveCdx, AnswerShapes) {
    struct Case {
        std::string what, body;
        bool ok;
        std::size_t captures;
        std::string resumeKey;
    };
    const Case cases[] = {
        {"nothing archived", "[]", true, 0, ""},
        {"header and rows",
         "[[\"timestamp\",\"statuscode\"],\n[\"20020120142510\",\"200\"],\n"
         "[\"20160101000000\",\"-\"]]",
         true, 2, ""},
        {"cut at the limit",
         "[[\"timestamp\",\"statuscode\"],\n[\"20020120142510\",\"301\"],\n[],\n"
         "[\"com,example)/ 20020120142510\"]]",
         true, 1, "com,example)/ 20020120142510"},
        {"the full field set, another order",
         "[[\"urlkey\",\"timestamp\",\"original\",\"mimetype\",\"statuscode\",\"digest\","
         "\"length\"],[\"com,example)/\",\"19970101000000\",\"http://example.com:80/\","
         "\"text/html\",\"200\",\"HQ\",\"1792\"]]",
         true, 1, ""},
        {"html error page", "<html><body>Too Many Requests</body></html>", false, 0, ""},
        {"no timestamp field", "[[\"original\"],[\"http://a/\"]]", false, 0, ""},
        {"a row that is not a list", "[[\"timestamp\"],\"x\"]", false, 0, ""},
        {"truncated", "[[\"timestamp\",\"statuscode\"],[\"2002", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CdxPage page = ParseCdxJson(c.body);
        EXPECT_EQ(page.ok, c.ok) << page.error;
        EXPECT_EQ(page.captures.size(), c.captures);
        EXPECT_EQ(page.resumeKey, c.resumeKey);
    }
}

TEST(ArchiveCdx, SummaryOverPages) {
    ArchiveSummary summary;
    for (const auto& [timestamp, status] :
         std::vector<std::pair<std::string, int>>{{"20050302000000", 200},
                                                  {"19990101120000", 200},
                                                  {"20050303000000", 0},
                                                  {"20210707000000", 404},
                                                  {"2021", 200},
                                                  {"20211340000000", 200}}) {
        summary.Add({timestamp, status});
    }
    EXPECT_EQ(summary.first, "1999-01-01");
    EXPECT_EQ(summary.last, "2021-07-07");
    EXPECT_EQ(summary.lastOk, "2005-03-02");
    EXPECT_EQ(summary.captures, 4);
    EXPECT_EQ(summary.perYear, (std::map<int, int>{{1999, 1}, {2005, 2}, {2021, 1}}));
}

// The zone-file service's pure rules: which TLD a link stands for, which kept files belong to
// a TLD and in what order, and when a kept token may still be used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/CzdsRules.h"

// Each case pins one link shape for CzdsLinkTld. An upper-case name followed by a query string
// comes back lower-cased, with the query dropped. An empty label, an extra .gz suffix, a space or
// a leading hyphen each give an empty string.
TEST(CzdsRules, LinksNameTheirTld) {
    const struct {
        const char* url;
        const char* tld;
    } cases[] = {
        {"https://czds-api.icann.org/czds/downloads/com.zone", "com"},
        {"https://czds-api.icann.org/czds/downloads/XN--P1AI.zone?x=1", "xn--p1ai"},
        {"https://czds-api.icann.org/czds/downloads/.zone", ""},
        {"https://czds-api.icann.org/czds/downloads/com.zone.gz", ""},
        {"https://czds-api.icann.org/czds/downloads/a b.zone", ""},
        {"https://czds-api.icann.org/czds/downloads/-bad.zone", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CzdsLinkTld(c.url), c.tld) << c.url;
    }
    // ok is an out-parameter. The first answer is a JSON array, and the number 3 among its strings
    // is skipped rather than failing the answer, so two links come back and ok stays true.
    bool ok = false;
    EXPECT_EQ(CzdsLinksFromAnswer(R"(["https://h/a.zone", 3, "https://h/b.zone"])", ok),
              (std::vector<std::string>{"https://h/a.zone", "https://h/b.zone"}));
    EXPECT_TRUE(ok);
    // An object is not the array form, even when it holds an empty links array, so ok turns false.
    CzdsLinksFromAnswer(R"({"links": []})", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CzdsTokenFromAnswer(R"({"accessToken":"abc","message":"ok"})"), "abc");
    // An empty token, a token with a newline inside it, a JSON array and truncated JSON each give
    // no token.
    for (const char* answer : {R"({"accessToken":""})", R"({"accessToken":"a\nb"})", "[]", "{"}) {
        EXPECT_EQ(CzdsTokenFromAnswer(answer), std::nullopt) << answer;
    }
}

// ReadTldList fills tlds as it reads and returns nullopt or an error text. Entries are trimmed,
// lower-cased and stripped of a leading dot, and a repeat is dropped while first-seen order is
// kept. On an error, the names read before the bad entry stay, so "com,-x" leaves {"com"}. A
// dotted name like co.uk is refused.
TEST(CzdsRules, TldListsAsUsersWriteThem) {
    const struct {
        const char* list;
        std::vector<std::string> tlds;
        std::optional<std::string> error;
    } cases[] = {
        {"com, .NET,org,com", {"com", "net", "org"}, std::nullopt},
        {"xn--p1ai", {"xn--p1ai"}, std::nullopt},
        {"", {}, "no top-level domain given"},
        {"com,,net", {"com"}, "'' is not a top-level domain"},
        {"co.uk", {}, "'co.uk' is not a top-level domain"},
        {"com,-x", {"com"}, "'-x' is not a top-level domain"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tlds;
        EXPECT_EQ(ReadTldList(c.list, tlds), c.error) << c.list;
        EXPECT_EQ(tlds, c.tlds) << c.list;
    }
}

// Only finished files named TLD-date.zone.gz with a real date belong to a TLD. The .part file, the
// other TLD's file, the month-13 name and the .meta file are all dropped. The rest come back
// sorted oldest first, whatever order they had in the input.
TEST(CzdsRules, KeptFilesOfATldOldestFirst) {
    const std::vector<std::string> names = {"com-2026-12-13.zone.gz",      "com-2026-12-01.zone.gz",
                                            "com-2026-12-13.zone.gz.part", "co-2026-12-12.zone.gz",
                                            "com-2026-13-01.zone.gz",      "com.meta",
                                            "com-2026-11-30.zone.gz"};
    EXPECT_EQ(KeptZoneFiles("com", names),
              (std::vector<std::string>{"com-2026-11-30.zone.gz", "com-2026-12-01.zone.gz",
                                        "com-2026-12-13.zone.gz"}));
    // KeptZoneName builds the same TLD-date.zone.gz pattern that KeptZoneFiles accepts.
    EXPECT_EQ(KeptZoneName("com", "2026-12-13"), "com-2026-12-13.zone.gz");
}

TEST(CzdsRules, ATokenServesItsUserForLessThanADay) {
    const CzdsToken token{"me@example.org", 1'000'000, "tok"};
    // The token goes through FormatCzdsToken and then ParseCzdsToken, so the freshness cases below
    // check the parsed copy, not the original.
    const std::optional<CzdsToken> read = ParseCzdsToken(FormatCzdsToken(token));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->token, "tok");
    // A token is fresh only for its own user, from its issue second up to but not including 86400
    // seconds later. So 23 hours passes and exactly 24 hours fails.
    const struct {
        const char* user;
        std::int64_t now;
        bool fresh;
    } cases[] = {
        {"me@example.org", 1'000'000 + 23 * 3600, true},
        {"me@example.org", 1'000'000 + 24 * 3600, false},
        {"me@example.org", 1'000'000 - 60, false},  // issued "in the future": the clock moved
        {"other@example.org", 1'000'000 + 60, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CzdsTokenFresh(*read, c.user, c.now), c.fresh) << c.user << " " << c.now;
    }
    // A text with an empty token, or with an issued field that is not a number, parses to nothing.
    EXPECT_EQ(ParseCzdsToken("user=me\ntoken=\nissued=5\n"), std::nullopt);
    EXPECT_EQ(ParseCzdsToken("user=me\nissued=x\ntoken=t\n"), std::nullopt);
}

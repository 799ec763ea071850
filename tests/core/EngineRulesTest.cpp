/*
 * Checks the rules that turn an engine row into requests and read its answers: placeholder
 * replacement, the domain, keyword and next-page queries built from a template, the listed test,
 * and the result count read from a page. Templates carry "!K" for the keyword or domain and "!X"
 * for the paging offset. Each builder is expected to give std::nullopt when a placeholder it needs
 * is missing. Most tests run a table of cases through one function, with SCOPED_TRACE naming the
 * failing row.
 */
#include "db/EngineRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

// ReplacePlaceholder rewrites the text in place and returns the count. The cases show it resumes
// after each inserted value, so "(!K)" is never expanded again, and "!!KK" matches once, at index
// 1, giving "!xK".
TEST(ReplacePlaceholder, ReplacesEveryOccurrenceAndCountsThem) {
    struct Case {
        std::string text;
        std::string_view value;
        std::string expected;
        int count;
    };
    const Case cases[] = {
        {"q=!K&r=!K", "cars", "q=cars&r=cars", 2},
        {"no placeholder", "cars", "no placeholder", 0},
        // Inserted as it is: no encoding of blanks or "&".
        {"q=!K", "old cars & vans", "q=old cars & vans", 1},
        // A value holding the placeholder is not replaced again.
        {"!K-!K", "(!K)", "(!K)-(!K)", 2},
        {"!!KK", "x", "!xK", 1},
        {"!k", "x", "!k", 0},
    };
    // Taken by value because the table is const and ReplacePlaceholder needs a string it may
    // change.
    for (Case c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplacePlaceholder(c.text, "!K", c.value), c.count);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(DomainQuery, DmozAloneDropsALeadingWww) {
    struct Case {
        std::string_view engine;
        std::string_view domain;
        std::string_view expected;
    };
    const Case cases[] = {
        {"DMOZ", "www.example.com", "example.com"},
        {"Google", "www.example.com", "www.example.com"},
        {"dmoz", "www.example.com", "www.example.com"},  // names compare exactly
        {"DMOZ", "example.com", "example.com"},
        {"DMOZ", "shop.www.example.com", "shop.www.example.com"},
        {"DMOZ", "wwwexample.com", "wwwexample.com"},
        {"DMOZ", "WWW.example.com", "WWW.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + std::string(c.domain));
        EXPECT_EQ(DomainForEngine(c.engine, c.domain), c.expected);
        // The built query must carry the same stripped domain that DomainForEngine gives.
        EXPECT_EQ(BuildDomainQuery("http://dir.test/?site=!K", c.engine, c.domain),
                  "http://dir.test/?site=" + std::string(c.expected));
    }
    EXPECT_EQ(BuildDomainQuery("http://dir.test/?site=", "Google", "example.com"), std::nullopt);
}

// The domain is percent-encoded before it is inserted: "-", "_", "~" and "." pass, a blank becomes
// "+", and "&", "=", "#", "/", "?", "%" and "!" are escaped. So a domain cannot add parameters to
// the query or put a fresh "!K" into it.
TEST(DomainQuery, TheDomainGoesInEncodedAndAsksForItselfAlone) {
    struct Case {
        const char* domain;
        const char* query;
    };
    const Case cases[] = {
        {"www.a-b_c~d.com", "http://e.test/?q=www.a-b_c~d.com"},
        {"www.a.com&site=evil.test#", "http://e.test/?q=www.a.com%26site%3Devil.test%23"},
        {"m\xC3\xBCller.de", "http://e.test/?q=m%C3%BCller.de"},
        {"a b/c?d", "http://e.test/?q=a+b%2Fc%3Fd"},
        {"100%.com", "http://e.test/?q=100%25.com"},
        {"x!K.com", "http://e.test/?q=x%21K.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        EXPECT_EQ(BuildDomainQuery("http://e.test/?q=!K", "Google", c.domain), c.query);
    }
}

// Unlike a domain, the keyword goes in unencoded, blank included. An empty template has no "!K"
// and gives nullopt.
TEST(KeywordQuery, NeedsTheKeywordPlaceholder) {
    EXPECT_EQ(BuildKeywordQuery("http://e.test/s?q=!K", "blue widgets"),
              "http://e.test/s?q=blue widgets");
    EXPECT_EQ(BuildKeywordQuery("http://e.test/s?q=", "blue"), std::nullopt);
    EXPECT_EQ(BuildKeywordQuery("", "blue"), std::nullopt);
}

// The offset is the first number plus the second times the round: 11 + 10 * 3 = 41, and 0 + 25 * 2
// = 50 fills both "!X".
TEST(NextQuery, OffsetGrowsByStepFromStart) {
    const std::string_view templ = "http://e.test/s?q=!K&start=!X";
    EXPECT_EQ(BuildNextQuery(templ, "cars", 10, 10, 0), "http://e.test/s?q=cars&start=10");
    EXPECT_EQ(BuildNextQuery(templ, "cars", 10, 10, 1), "http://e.test/s?q=cars&start=20");
    EXPECT_EQ(BuildNextQuery(templ, "cars", 10, 10, 2), "http://e.test/s?q=cars&start=30");
    EXPECT_EQ(BuildNextQuery(templ, "cars", 11, 10, 3), "http://e.test/s?q=cars&start=41");
    EXPECT_EQ(BuildNextQuery("!X/!K/!X", "k", 0, 25, 2), "50/k/50");
}

TEST(NextQuery, KeywordIsInsertedUnchangedEvenWhenItLooksLikeAPlaceholder) {
    // The "!X" inside the keyword survives, so the inserted keyword is not scanned for the offset
    // placeholder; 1 + 1 * 0 gives 1.
    EXPECT_EQ(BuildNextQuery("q=!K&b=!X", "a!Xb", 1, 1, 0), "q=a!Xb&b=1");
}

TEST(NextQuery, NoRequestWithoutBothPlaceholders) {
    EXPECT_EQ(BuildNextQuery("q=!K", "cars", 10, 10, 0), std::nullopt);
    EXPECT_EQ(BuildNextQuery("start=!X", "cars", 10, 10, 0), std::nullopt);
}

// ListedRule gives 1 or 0. Plain text must be found, case-sensitively, at index 1 or later, so a
// sole match at index 0 gives 0 while a later repeat gives 1. With a leading "!" the rest is
// looked for from index 0, and any match, even at the start, gives 0.
TEST(ListedRule, PlainTextMustOccurAfterTheFirstByte) {
    struct Case {
        std::string_view page;
        std::string_view searchFor;
        int expected;
    };
    const Case cases[] = {
        {"<html>Site is Listed here</html>", "Listed", 1},
        {"<html>nothing</html>", "Listed", 0},
        {"Listed at the very start", "Listed", 0},
        {"Listed at the start and Listed again", "Listed", 1},
        {"<html>site is listed</html>", "Listed", 0},  // case-sensitive
        {"", "Listed", 0},
        // "!" turns the test round: listed when the phrase is absent anywhere.
        {"<html>1 result</html>", "!did not match", 1},
        {"<html>did not match any</html>", "!did not match", 0},
        {"did not match any", "!did not match", 0},
        {"<html>Did Not Match</html>", "!did not match", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.searchFor) + " in " + std::string(c.page));
        EXPECT_EQ(ListedRule(c.page, c.searchFor), c.expected);
    }
}

// The expected flow, from the cases: find the body tag, then the searchForNum-th search text, move
// linkToResPos bytes from its end, and read digits in a window, dropping commas and stopping at
// "(" or "<". A search text starting with "Page" gets a "0" added to the digits found, and a
// position below zero gives an empty answer.
TEST(ResultCountRule, ReadsTheCountAfterTheSearchText) {
    struct Case {
        const char* name;
        std::string page;
        std::string_view searchFor;
        int searchForNum;
        int linkToResPos;
        // nullopt when no usable body tag exists; an empty string when the tag exists but no count
        // was read.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"thousands commas removed", "<html><body>About 1,234 results", "About", 1, 0, "1234"},
        {"upper-case tag", "<HTML><BODY>About 56 results", "About", 1, 0, "56"},
        {"Page appends a zero", "<html><body>Pages: 12 (0.3s)", "Pages:", 1, 0, "120"},
        {"stops at a parenthesis", "<html><body>Found (1,234,567)", "Found", 1, 0, "1234567"},
        {"stops at a tag", "<html><body>Hits:<b>89</b>", "Hits:", 1, 0, "89"},
        {"keeps what follows the first digit", "<html><body>About 2.5M results", "About", 1, 0,
         "2.5M"},
        {"second occurrence", "<html><body>of 5 of 77 x", "of", 2, 0, "77"},
        {"no repetition: window after the tag", "<html><body> 42 results", "ignored", 0, 0, "42"},
        {"offset moves the window on", "<html><body>Results 1 - 10 of 3,210 ", "Results", 1, 10,
         "3210"},
        // The count stands before the search text: a negative offset and a 30-byte window.
        {"negative offset", "x<body><b>4,321</b> matches", "matches", 1, -20, "4321"},
        {"too few occurrences", "<html><body>About 12", "About", 2, 0, ""},
        {"search text absent", "<html><body>12 results", "About", 1, 0, ""},
        {"no digits in the window", "<html><body>About no results", "About", 1, 0, ""},
        {"no digits: no zero added", "<html><body>Page none", "Page", 1, 0, ""},
        {"window past the end", "<html><body>About", "About", 1, 0, ""},
        {"offset past the end", "<html><body>About 12", "About", 1, 1000, ""},
        {"position turns negative", "<html><body>About 12", "About", 1, -1000, ""},
        {"position turns zero", "7 <body>About", "About", 1, -13, "7"},
        {"no body tag", "<html>About 1,234 results</html>", "About", 1, 0, std::nullopt},
        {"tag at offset 0", "<body>About 1,234 results", "About", 1, 0, std::nullopt},
        // The upper-case form is only tried when the lower-case one is missing.
        {"lower-case tag at 0", "<body><BODY>About 12", "About", 1, 0, std::nullopt},
        {"mixed-case tag", "<html><Body>About 12", "About", 1, 0, std::nullopt},
        {"empty page", "", "About", 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultCountRule(c.page, c.searchFor, c.searchForNum, c.linkToResPos), c.expected);
    }
}

// head is 14 bytes, so "N:" ends at 14. Gap 19 puts the digit at window index 19, the last of 20,
// and gap 20 falls out. With -1 the window starts at 13, so gap 28 puts the digit at index 29, the
// last of 30.
TEST(ResultCountRule, WindowIs20BytesForAPositiveOffsetAnd30ForANegativeOne) {
    const std::string head = "<html><body>N:";
    // The search text ends at head.size(); the first digit sits `gap` bytes later.
    auto page = [&](int gap) { return head + std::string(gap, '.') + "7 x"; };
    EXPECT_EQ(ResultCountRule(page(19), "N:", 1, 0), "7");
    EXPECT_EQ(ResultCountRule(page(20), "N:", 1, 0), "");
    // With -1 the window starts one byte earlier but is 30 bytes long.
    EXPECT_EQ(ResultCountRule(page(28), "N:", 1, -1), "7");
    EXPECT_EQ(ResultCountRule(page(29), "N:", 1, -1), "");
    // A run of digits is cut where the window ends.
    EXPECT_EQ(ResultCountRule(head + "123456789012345678901234", "N:", 1, 0),
              "12345678901234567890");
}

TEST(ResultCountRule, AnEmptySearchTextWithAHugeCountAnswersLikeACountOfOne) {
    // An engine row edited by hand: no search text, a count near INT_MAX. The answer is the
    // one a single round gives, at once rather than after billions of empty searches.
    const std::string page = "<html><body> 1,234 results";
    EXPECT_EQ(ResultCountRule(page, "", INT_MAX, 0), ResultCountRule(page, "", 1, 0));
    EXPECT_EQ(ResultCountRule(page, "", INT_MAX, 0), "1234");
}

// Leading zeros are allowed, and text without a leading digit gives 0. Values past INT_MAX clamp
// to it rather than overflow.
TEST(LeadingNumber, TakesTheLeadingDigits) {
    struct Case {
        std::string_view text;
        int expected;
    };
    const Case cases[] = {
        {"1234", 1234},
        {"120", 120},
        {"2.5M", 2},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"0042", 42},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingNumber(c.text), c.expected);
    }
}

}  // namespace

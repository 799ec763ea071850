// The record dialog's domain check: host names pass, anything a grid row could not be pass
// nowhere.

#include <gtest/gtest.h>

#include <string>

#include "base/FieldChecks.h"

TEST(FieldChecksTest, HostNameCheckTakesDomainsOnly) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"example.com", true},
        {"www.example.co.uk", true},
        {"http://example.com/", true},
        {"example.com.", true},
        {"xn--bcher-kva.de", true},
        {"bücher.de", true},
        {"a-b.c-d.org", true},
        {"", false},
        {"not a domain at all!!", false},
        {"localhost", false},
        {"-lead.com", false},
        {"trail-.com", false},
        {"two..dots.com", false},
        {"example.com..", false},
        {".example.com", false},
        {"under_score.com", false},
        {"https://example.com", false},
        {"example.com/path", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!CheckHostName(c.text).has_value(), c.ok) << c.text;
    }
    // A label of 63 characters is the longest there is.
    EXPECT_FALSE(CheckHostName(std::string(63, 'a') + ".com").has_value());
    EXPECT_TRUE(CheckHostName(std::string(64, 'a') + ".com").has_value());
    std::string longName;
    while (longName.size() < 260) {
        longName += "abcdefghi.";
    }
    longName += "com";
    EXPECT_TRUE(CheckHostName(longName).has_value());
}

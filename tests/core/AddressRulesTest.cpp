#include "jobs/AddressRules.h"

#include <gtest/gtest.h>

TEST(AddressRules, InternalAddressesAmongLiteralsAndNames) {
    struct Case {
        const char* text;
        bool literal;
        bool internal;
    };
    const Case cases[] = {
        {"127.0.0.1", true, true},
        {"127.255.0.9", true, true},
        {"10.1.2.3", true, true},
        {"172.16.0.1", true, true},
        {"172.31.255.255", true, true},
        {"172.32.0.1", true, false},
        {"192.168.1.1", true, true},
        {"169.254.169.254", true, true},
        {"100.64.0.1", true, true},
        {"100.128.0.1", true, false},
        {"0.0.0.0", true, true},
        {"224.0.0.1", true, true},
        {"255.255.255.255", true, true},
        {"8.8.8.8", true, false},
        {"93.184.216.34", true, false},
        {"::1", true, true},
        {"[::1]", true, true},
        {"::", true, true},
        {"fe80::1%eth0", true, true},
        {"fd00::1", true, true},
        {"ff02::1", true, true},
        {"::ffff:127.0.0.1", true, true},
        {"::ffff:10.0.0.1", true, true},
        {"::ffff:8.8.8.8", true, false},
        {"64:ff9b::a00:1", true, true},
        {"2001:4860:4860::8888", true, false},
        {"localhost", false, false},
        {"www.example.com", false, false},
        {"", false, false},
        {"127.0.0.1.nip.io", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsAddressLiteral(c.text), c.literal);
        EXPECT_EQ(IsInternalAddress(c.text), c.internal);
    }
}

TEST(AddressRules, HostsAreReadAsTheClientReadsThem) {
    EXPECT_EQ(UrlHost("http://2130706433/x"), "127.0.0.1");
    EXPECT_EQ(UrlHost("http://0x7f.1:8080/"), "127.0.0.1");
    EXPECT_EQ(UrlHost("http://[::1]:80/"), "::1");
    EXPECT_EQ(UrlHost("https://user@www.Example.com/"), "www.Example.com");
    EXPECT_EQ(UrlHost("not a url"), "");
    EXPECT_EQ(ResolveUrl("http://a.test/dir/page", "/other"), "http://a.test/other");
    EXPECT_EQ(ResolveUrl("http://a.test/dir/page", "http://10.0.0.1/"), "http://10.0.0.1/");
}

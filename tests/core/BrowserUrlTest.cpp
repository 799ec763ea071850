/*
 * Table-driven check that IsBrowserUrl accepts http and https addresses with a host, the scheme in
 * any case, and refuses every other scheme, an empty host, a bare host, leading whitespace and an
 * embedded newline.
 */
#include "app/BrowserUrl.h"

#include <gtest/gtest.h>

TEST(BrowserUrl, OnlyWebPagesWithAHostGoToTheBrowser) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"http://www.a.com/", true},
        {"HTTPS://links.test/q?x=1", true},
        {"https://a.b", true},
        {"file:///etc/passwd", false},
        {"smb://host/share", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.c", false},
        {"http:///etc/passwd", false},
        {"http://", false},
        {"www.a.com", false},
        {"", false},
        {"http://a.com/\nfile:///x", false},
        {" http://a.com/", false},
        {"ftp://a.com/", false},
    };
    for (const Case& c : cases) {
        // The trace names the URL of a failing case.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsBrowserUrl(c.url), c.opened);
    }
}

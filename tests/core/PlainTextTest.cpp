#include "base/PlainText.h"

#include <gtest/gtest.h>

// Header cells, settings and list lines come with Windows line ends and non-ASCII names: only
// ASCII blanks and capitals are touched, whatever the locale.
TEST(PlainText, BlanksAndAsciiCaseOnly) {
    EXPECT_EQ(TrimBlanks(" \tDomain Name\r\n"), "Domain Name");
    EXPECT_EQ(TrimBlanks(" \r\n\t"), "");
    EXPECT_EQ(TrimBlanks("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // no-break space is data

    EXPECT_EQ(LowerCase("Drop Time UTC"), "drop time utc");
    EXPECT_EQ(LowerCase("\xC3\x84PFEL.DE"), "\xC3\x84pfel.de");

    EXPECT_TRUE(EqualsNoCase("Tranco", "tRANCO"));
    EXPECT_FALSE(EqualsNoCase("Tranco", "Tranc"));
    EXPECT_FALSE(EqualsNoCase("\xC3\x84", "\xC3\xA4"));
}

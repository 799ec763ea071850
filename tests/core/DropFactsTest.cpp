/*
 * Checks the L command that carries one domain's drop facts as tab-separated fields, and
 * ZoneFileDate, which reads a date out of a zone file's path.
 */
#include "db/DropFacts.h"

#include <gtest/gtest.h>

#include "jobs/DropCommands.h"

namespace {

TEST(DropFacts, CommandsReadBackAsBuilt) {
    const DropFacts facts{"a.com", "2026-12-14", "", "csv:my\tlist.csv"};
    const std::string command = DropFactsCommand(facts);
    // The tab inside the source became a space, so the fields stay four.
    EXPECT_EQ(command, "La.com\t2026-12-14\t\tcsv:my list.csv");
    const auto back = ParseDropFactsCommand(command);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->domain, "a.com");
    EXPECT_EQ(back->dropDate, "2026-12-14");
    EXPECT_EQ(back->leftZone, "");
    EXPECT_EQ(back->source, "csv:my list.csv");

    // Refused are another tag letter, too few or too many fields, and an empty domain.
    for (const char* bad :
         {"Aa.com", "L", "La.com", "La.com\tx\ty", "L\tx\ty\tz", "Fa.com\tx\ty\tz"}) {
        EXPECT_FALSE(ParseDropFactsCommand(bad)) << bad;
    }
}

TEST(DropFacts, ZoneFileDates) {
    EXPECT_EQ(ZoneFileDate("/zones/com-2026-12-13.zone.gz"), "2026-12-13");
    EXPECT_EQ(ZoneFileDate("/zones/20261213.com.zone"), "2026-12-13");
    // A number that is no date does not pass for one; a missing file has no date.
    EXPECT_EQ(ZoneFileDate("/nowhere/com-20261399.zone"), "");
}

}  // namespace

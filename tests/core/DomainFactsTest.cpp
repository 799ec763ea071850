// The facts table: laid out by the program on open, filled by queue commands, keyed by domain
// and left alone by moves between Temp and Main.

#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "db/DomainFacts.h"

TEST(DomainFacts, CommandRoundTrip) {
    const RegistryFacts facts{"www.a.com", "pending delete",       "2028-09-14",
                              "",          "Tab\tand\nbreak Inc.", "2026-12-13T05:00:00Z"};
    const std::string command = RegistryFactsCommand(facts);
    // RegistryFactsCommand puts the tag letter F in front of the fields, and the parser is handed
    // only what follows it.
    ASSERT_EQ(command[0], 'F');
    const auto parsed = ParseRegistryFactsCommand(std::string_view(command).substr(1));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->URL, "www.a.com");
    EXPECT_EQ(parsed->Status, "pending delete");
    EXPECT_EQ(parsed->Created, "");
    // The tab and line break in the registrar became spaces when the command was built, so they
    // cannot split it into extra fields.
    EXPECT_EQ(parsed->Registrar, "Tab and break Inc.");
    EXPECT_EQ(parsed->Checked, "2026-12-13T05:00:00Z");
    // The parser wants exactly six tab-separated fields with a non-empty domain. Nothing, two
    // fields, an empty first field and seven fields all fail.
    for (const char* bad : {"", "a\tb", "\tx\tx\tx\tx\tx", "a\tb\tc\td\te\tf\tg"}) {
        EXPECT_FALSE(ParseRegistryFactsCommand(bad)) << bad;
    }
    // The command's form depends on the table: Temp gets an RSET line without a table name, and
    // Main a SUPDATE naming [Main]. In both, the quote in the domain is doubled for SQL.
    EXPECT_EQ(RegAvailableCommand("Temp", "o'k.com", 1),
              "RSET RegAvailable=1 WHERE URL='o''k.com'");
    EXPECT_EQ(RegAvailableCommand("Main", "a.com", 0),
              "SUPDATE [Main] SET RegAvailable=0 WHERE URL='a.com'");
}

TEST(DomainFacts, StoredByDomainAndUntouchedByMoves) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.a.com')");
    t.db->PushStrStack(RegistryFactsCommand({"www.a.com", "redemption", "2026-01-02", "2001-02-03",
                                             "Reg One", "2026-12-13T05:00:00Z"}));
    t.db->PushStrStack(RegAvailableCommand("Temp", "www.a.com", 0));
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.Value("SELECT Status || '|' || Expires || '|' || Registrar FROM DomainFacts"),
              "redemption|2026-01-02|Reg One");
    EXPECT_EQ(t.Value("SELECT RegAvailable FROM [Temp]"), "0");

    // A later check replaces the registry's columns of the same row (the key ignores case).
    t.db->PushStrStack(
        RegistryFactsCommand({"WWW.A.COM", "available", "", "", "", "2026-12-14T00:00:00Z"}));
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.Number("SELECT COUNT(*) FROM DomainFacts"), 1);
    // Empty fields in the later check overwrite the stored ones instead of keeping them, so
    // Expires goes from 2026-01-02 to empty.
    EXPECT_EQ(t.Value("SELECT Status || '|' || Expires FROM DomainFacts"), "available|");

    ASSERT_EQ(t.db->MoveAllToMain(), DBR_OK);
    EXPECT_EQ(t.Urls("Main"), std::vector<std::string>{"www.a.com"});
    EXPECT_EQ(t.Value("SELECT Status FROM DomainFacts WHERE URL='www.a.com'"), "available");
}

TEST(DomainFacts, LaidOutOnOpenOfAnOlderFile) {
    TestDatabase t;
    // With the table dropped before the other file is made and opened, the count afterwards
    // expects OpenDatabase to have laid it out again.
    t.Exec("DROP TABLE [DomainFacts]");
    const std::string other = t.MakeDatabaseFile("older.mdb");
    ASSERT_EQ(t.db->OpenDatabase(other), DBR_OK);
    EXPECT_EQ(t.Number("SELECT COUNT(*) FROM sqlite_master WHERE name='DomainFacts'"), 1);
}

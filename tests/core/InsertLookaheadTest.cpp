// The marks the flush trusts to insert a name without asking the tables: a name may be marked
// new only when neither table holds it and no earlier insert of the flush added it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDatabase.h"
#include "db/DropFacts.h"
#include "db/InsertLookahead.h"

TEST(InsertLookahead, MarksOnlyNamesNeitherStoredNorAddedEarlierUntilNamesMayChange) {
    TestDatabase t;
    t.Exec("INSERT INTO [Main] (URL) VALUES('WWW.Main.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.old.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES(NULL)");

    struct Case {
        std::string command;
        bool surelyNew;
    };
    const std::vector<Case> before = {
        {"Awww.new.com", true},
        {"Awww.main.com", false},  // in Main, in other capitals
        {"AWWW.NEW.COM", false},   // added by the first command
        {"Awww.old.com", false},
        {"Gwww.noted.com,a note", true},
        {"Gwww.noted.com,again", false},
        {DropFactsCommand({"www.dropped.com", "2026-12-20", "", "nask"}), true},
        {"Awww.dropped.com", false},
        {"PSET Google=5 WHERE URL='www.elsewhere.com'", false},
        {"Xwww.unknown-letter.com", false},  // no command: the flush passes over it
    };
    // Each of these may delete or rename rows: nothing after it is marked.
    for (const std::string& change :
         {std::string("Dwww.old.com"), std::string("SDELETE FROM [Temp] WHERE URL='www.x.com'"),
          std::string("SUPDATE [Temp] SET URL=Notes WHERE URL='www.old.com'")}) {
        SCOPED_TRACE(change);
        std::vector<std::string> commands;
        for (const Case& c : before) {
            commands.push_back(c.command);
        }
        commands.push_back(change);
        commands.push_back("Awww.after.com");

        InsertLookahead lookahead(t.path, commands, 3);
        lookahead.Wait();
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(lookahead.SurelyNew(i), before[i].surelyNew) << before[i].command;
        }
        EXPECT_FALSE(lookahead.SurelyNew(before.size() + 1));
    }
}

TEST(InsertLookahead, AFileThatCannotBeReadMarksNothing) {
    const std::vector<std::string> commands = {"Awww.new.com"};
    InsertLookahead lookahead("/nonexistent/Vexmoor.mdb", commands, 0);
    lookahead.Wait();
    EXPECT_FALSE(lookahead.SurelyNew(0));
}

// What the jobs queue reaches the database, or the user hears why not: a flush that cannot
// write keeps its commands for the next one, a busy database is waited for, a failed table
// operation says so, and leaving a database or the program writes what is queued first.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "JobsFixture.h"
#include "SqlRows.h"
#include "WriteLock.h"
#include "db/DbResult.h"
#include "db/QueueCommand.h"

namespace {

bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return lines.size() == 1 && lines.front().find(text) != std::string::npos;
}

}  // namespace

class FlushResults : public JobsFixture {
  protected:
    std::string Path() { return doc->DomainDB()->DatabasePath(); }
    std::vector<std::string> Urls(const std::string& path, const std::string& table = "Temp") {
        return SqlRows(path, "SELECT URL FROM " + table + " ORDER BY URL");
    }
};

TEST_F(FlushResults, ABusyDatabaseKeepsTheResultsQueuedAndSaysSoOnce) {
    doc->DomainDB()->PushStrStack(queue_command::Insert("www.found.com"));
    {
        WriteLock other(Path());
        EXPECT_EQ(doc->Handle1124(), DBR_DAO_ERROR);
        EXPECT_TRUE(Mentions(frontEnd.Retries(), "database is locked")) << frontEnd.Retries()[0];
        EXPECT_EQ(doc->QueuedResults(), 1u);
        // A table operation on the held file fails the same way, and says so.
        EXPECT_EQ(doc->ClearEvaluation(), DBR_DAO_ERROR);
        EXPECT_TRUE(Mentions(frontEnd.Errors(), "cannot clear Temp: database is locked"));
    }
    EXPECT_TRUE(Urls(Path()).empty());
    EXPECT_EQ(doc->FlushQueued(), DBR_OK);
    EXPECT_EQ(Urls(Path()), std::vector<std::string>{"www.found.com"});
    EXPECT_EQ(frontEnd.Retries().size(), 1u);
    EXPECT_EQ(frontEnd.Errors().size(), 1u);
}

TEST_F(FlushResults, AFlushThatMayWaitLittleGivesUpSoonAndKeepsItsResults) {
    doc->DomainDB()->PushStrStack(queue_command::Insert("www.later.com"));
    {
        WriteLock other(Path());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(doc->FlushQueued(250), DBR_DAO_ERROR);
        // Well before the 5 s that every other step waits.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(doc->QueuedResults(), 1u);
    }
    EXPECT_EQ(doc->FlushQueued(), DBR_OK);
    EXPECT_EQ(Urls(Path()), std::vector<std::string>{"www.later.com"});
}

TEST_F(FlushResults, AFileHeldForAMomentIsWaitedFor) {
    // Another program (the window, or a second kestrova-cli) writes to the file for a moment.
    WriteLock other(Path());
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other.Release();
    });
    doc->DomainDB()->PushStrStack(queue_command::Insert("www.waited.com"));
    EXPECT_EQ(doc->FlushQueued(), DBR_OK);
    release.join();
    EXPECT_EQ(Urls(Path()), std::vector<std::string>{"www.waited.com"});
    EXPECT_TRUE(frontEnd.Retries().empty());
}

TEST_F(FlushResults, WhatIsQueuedIsWrittenBeforeTheDatabaseOrTheProgramIsLeft) {
    const std::string first = Path();
    const std::string second = dir.path() + "/Second.mdb";
    std::filesystem::copy_file(first, second);

    // Opening another database writes the queue into the one being left (a measurement of a
    // monitored row: Open empties Temp of the file it leaves, Main stays).
    SqlRows(first, "INSERT INTO Main (URL) VALUES ('www.kept.com')");
    doc->DomainDB()->PushStrStack(queue_command::SetRegAvailableIn("Main", "www.kept.com", 1));
    ASSERT_TRUE(doc->OnOpenDocument(second));
    EXPECT_EQ(SqlRows(first, "SELECT RegAvailable FROM Main"), std::vector<std::string>{"1"});

    // Closing the program writes it too.
    doc->DomainDB()->PushStrStack(queue_command::Insert("www.at-exit.com"));
    doc->KeepTempAtClose();
    doc.reset();
    EXPECT_EQ(Urls(second), std::vector<std::string>{"www.at-exit.com"});
    EXPECT_TRUE(frontEnd.Errors().empty());
}

TEST_F(FlushResults, ResultsThatCannotBeWrittenBeforeTheDatabaseIsLeftAreReportedAsLost) {
    const std::string first = Path();
    const std::string second = dir.path() + "/Second.mdb";
    std::filesystem::copy_file(first, second);
    SqlRows(first, "INSERT INTO Temp (URL) VALUES ('www.under-evaluation.com')");
    doc->DomainDB()->PushStrStack(queue_command::Insert("www.one.com"));
    doc->DomainDB()->PushStrStack(queue_command::Insert("www.two.com"));
    {
        WriteLock other(first);
        ASSERT_TRUE(doc->OnOpenDocument(second));
    }
    // The file left could not be emptied of its Temp either: that is said too, and its rows
    // are still there.
    EXPECT_EQ(frontEnd.Errors(),
              (std::vector<std::string>{
                  "2 results could not be written to Vexmoor.mdb and are lost: database is locked",
                  "Domain Evaluation could not be emptied, its rows stay in Vexmoor.mdb: database "
                  "is locked"}));
    EXPECT_EQ(Urls(first), std::vector<std::string>{"www.under-evaluation.com"});
}

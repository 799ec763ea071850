// The string stack: commands pushed from job threads and written by the flush.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "TestDatabase.h"
#include "app/InstallFolder.h"
#include "db/DropFacts.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(StringStackFlush, EachCommandLetterWritesItsStatements) {
    TestDatabase t;
    t.Exec("INSERT INTO [Main] (URL, MSN) VALUES('www.main.com', 1)");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.gone.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.nowhere.com')");

    const char* commands[] = {
        "Awww.new.com",
        "AWWW.MAIN.COM",  // in Main already, whatever the case
        "A",              // empty domain
        "Gwww.listed.com,O'Brien's list, pending delete",
        "Gno-comma-here",
        "Dwww.gone.com",
        "PSET MSN=5 WHERE URL='www.new.com'",
        "PSET Google=7",  // no WHERE: nothing at all
        "UMainSET Google=4 WHERE URL='www.main.com'",
        "RSET RegAvailable=1 WHERE URL='www.listed.com'",
        "SUPDATE [Temp] SET SnapNamesReg=1 WHERE URL='www.listed.com'",
        "Xunknown command",
    };
    for (const char* command : commands) {
        t.db->PushStrStack(command);
    }
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);

    EXPECT_EQ(t.Urls("Temp"),
              (std::vector<std::string>{"www.listed.com", "www.new.com", "www.nowhere.com"}));
    EXPECT_EQ(t.Value("SELECT Notes FROM Temp WHERE URL='www.listed.com'"),
              "O'Brien's list, pending delete");
    // Total is recomputed as the sum of the measured counts; an unmeasured one adds nothing.
    EXPECT_EQ(t.Value("SELECT MSN||' '||Google||' '||Total FROM Temp WHERE URL='www.new.com'"),
              "5 -1 5");
    EXPECT_EQ(t.Value("SELECT Google||' '||Total FROM Main WHERE URL='www.main.com'"), "4 5");
    EXPECT_EQ(t.Value("SELECT RegAvailable||' '||SnapNamesReg FROM Temp "
                      "WHERE URL='www.listed.com'"),
              "1 1");
    EXPECT_EQ(t.Value("SELECT Google FROM Temp WHERE URL='www.nowhere.com'"), "-1");
    EXPECT_EQ(t.db->PendingCommands(), 0u);
}

TEST(StringStackFlush, ARepeatIsDroppedWithinAFlushButQueuedAgainAfterIt) {
    TestDatabase t;
    t.db->PushStrStack("Awww.twice.com");
    t.db->PushStrStack("Awww.twice.com");
    EXPECT_EQ(t.db->PendingCommands(), 1u);
    EXPECT_EQ(t.frontEnd.Rows(), std::vector<std::string>{"www.twice.com"});
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);

    // A batch deletes the row; the user imports it again; the next batch deletes it again:
    // that "D", equal to the last command of the batch before, must land.
    t.db->PushStrStack("Dwww.twice.com");
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), 0);
    ASSERT_EQ(t.db->ExecuteSQL("INSERT INTO [Temp] (URL) VALUES ('www.twice.com')"), DBR_OK);
    t.db->PushStrStack("Dwww.twice.com");
    EXPECT_EQ(t.db->PendingCommands(), 1u);
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), 0);
}

TEST(StringStackFlush, NewDomainsShowAtOnceInTheEvaluationGrid) {
    TestDatabase t;
    t.db->PushStrStack("Awww.a.com");
    t.db->PushStrStack("Gwww.b.com,deleted");
    t.db->PushStrStack("Dwww.a.com");
    t.db->PushStrStack("Gno-comma");
    EXPECT_EQ(t.frontEnd.Rows(), (std::vector<std::string>{"www.a.com", "www.b.com"}));
}

TEST(StringStackFlush, AFailingCommandIsDroppedAndLoggedWhileTheOthersAreWritten) {
    TestDatabase t;
    const std::string saved = g_strInstallPath;
    g_strInstallPath = t.dir.path();
    t.Exec("INSERT INTO [Temp] (URL, MSN) VALUES('www.counted.com', 1)");

    t.db->PushStrStack("Awww.first.com");
    t.db->PushStrStack("PSET NoSuchColumn=1 WHERE URL='www.first.com'");
    t.db->PushStrStack("PSET MSN=MSN+1 WHERE URL='www.counted.com'");
    t.db->PushStrStack("Awww.last.com");
    EXPECT_EQ(t.db->FlushStrStack(), DBR_DAO_ERROR);

    EXPECT_EQ(t.Urls("Temp"),
              (std::vector<std::string>{"www.counted.com", "www.first.com", "www.last.com"}));
    // The failed command is gone, and nothing is applied twice by the next flush.
    EXPECT_EQ(t.db->PendingCommands(), 0u);
    EXPECT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.Value("SELECT MSN FROM Temp WHERE URL='www.counted.com'"), "2");

    const std::string log = ReadFile(t.dir.file("log.dat"));
    EXPECT_NE(log.find("PSET NoSuchColumn=1 WHERE URL='www.first.com'\r\n"), std::string::npos);
    EXPECT_EQ(log.find("MSN=MSN+1"), std::string::npos);
    g_strInstallPath = saved;
}

TEST(StringStackFlush, AFullStackAsksForAFlushAndKeepsEverything) {
    TestDatabase t(3000);  // asks for a flush when 1001 commands are queued
    for (int i = 0; i < 5000; ++i) {
        t.db->PushStrStack("Awww.d" + std::to_string(i) + ".com");
    }
    EXPECT_EQ(t.db->PendingCommands(), 5000u);
    EXPECT_GE(t.frontEnd.flushRequests.load(), 1);
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), 5000);
}

TEST(StringStackFlush, CommandsPushedFromManyThreadsAllArrive) {
    TestDatabase t;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&t, n] {
            for (int i = 0; i < kPerThread; ++i) {
                t.db->PushStrStack("Awww.t" + std::to_string(n) + "-" + std::to_string(i) + ".com");
            }
        });
    }
    // The owning thread flushes while the jobs are still pushing.
    for (int i = 0; i < 5; ++i) {
        t.db->FlushStrStack();
        std::this_thread::yield();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), kThreads * kPerThread);
    EXPECT_EQ(t.frontEnd.Rows().size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(StringStackFlush, ApostrophesInPushedDomainsCannotEndAStatement) {
    TestDatabase t;
    t.db->PushStrStack("Awww.o'brien.com");
    t.db->PushStrStack("Awww.x.com'); DELETE FROM [Main]; --");
    t.Exec("INSERT INTO [Main] (URL) VALUES('www.safe.com')");
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.Urls("Temp"),
              (std::vector<std::string>{"www.o'brien.com", "www.x.com'); DELETE FROM [Main]; --"}));
    EXPECT_EQ(t.db->CountRows("Main"), 1);
    t.db->PushStrStack("Dwww.o'brien.com");
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), 1);
}

// A flush of many new names into small tables reads the names it knows once instead of asking
// the tables per insert; both ways must give the same rows: names compare without regard to
// case, a name repeated within the flush is added once, a name deleted earlier in the flush
// can come back.
TEST(StringStackFlush, ExistingNamesAreSkippedAlikeForSmallAndLargeFlushes) {
    for (const int fresh : {3, 1500}) {
        SCOPED_TRACE(fresh);
        TestDatabase t;
        t.Exec("INSERT INTO [Main] (URL) VALUES('WWW.Main.com')");
        t.Exec("INSERT INTO [Temp] (URL) VALUES('www.old.com')");
        t.Exec("INSERT INTO [Temp] (URL) VALUES(NULL)");
        for (int i = 0; i < fresh; ++i) {
            t.db->PushStrStack("Awww.new" + std::to_string(i) + ".com");
        }
        for (const char* command : {"Awww.main.com", "AWWW.NEW0.COM", "Gwww.old.com,again",
                                    "Dwww.old.com", "Gwww.old.com,back", "Awww.new1.com"}) {
            t.db->PushStrStack(command);
        }
        ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
        EXPECT_EQ(t.db->CountRows("Temp"), fresh + 2);  // the new names, old.com and the NULL
        EXPECT_EQ(t.db->CountRows("Main"), 1);
        EXPECT_EQ(t.Value("SELECT Notes FROM Temp WHERE URL='www.old.com'"), "back");
        EXPECT_EQ(t.Value("SELECT count(*) FROM Temp WHERE URL='www.new1.com'"), "1");
    }
}

// The batch's summary counts domains: a drop-list name that is new is one added (its facts come
// with it), a known one has its facts changed.
TEST(StringStackFlush, EachCommandCountsTheDomainsItAddedChangedOrDeleted) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.known.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.gone.com')");
    for (const std::string& command :
         {std::string("Awww.new.com"), std::string("Awww.known.com"),
          std::string("Gwww.noted.com,a note"),
          DropFactsCommand({"www.dropped.com", "2026-12-20", "", "nask"}),
          DropFactsCommand({"www.known.com", "2026-12-21", "", "nask"}),
          std::string("Dwww.gone.com")}) {
        t.db->PushStrStack(command);
    }
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    const CDomainDatabase::FlushCounts counts = t.db->TakeFlushCounts();
    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(counts.changed, 1);
    EXPECT_EQ(counts.deleted, 1);
}

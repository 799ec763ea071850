// The kept history of Main: what the flush appends a row for, what it does not, and what a row
// holds; the archive's facts as a queue command.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SqlRows.h"
#include "TestDatabase.h"
#include "db/ArchiveFacts.h"
#include "db/DomainFacts.h"
#include "db/HistoryTable.h"
#include "db/QueueCommand.h"

namespace {

std::vector<HistoryRow> History(TestDatabase& t, const std::string& domain) {
    std::vector<HistoryRow> rows;
    std::string error;
    EXPECT_TRUE(t.db->GetHistory(domain, rows, error)) << error;
    return rows;
}

void Flush(TestDatabase& t, const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
        t.db->PushStrStack(command);
    }
    ASSERT_EQ(t.db->FlushStrStack(), 0);
}

std::string Counts(std::string_view table, std::string_view domain,
                   std::initializer_list<std::pair<const char*, std::int64_t>> values) {
    std::vector<QueueAssignment> counts;
    for (const auto& [column, value] : values) {
        queue_command::AddCount(counts, column, value);
    }
    return queue_command::SetCountsIn(table, domain, counts);
}

void NextSecond() {
    // Rows are dated to the second; a new measurement needs a new second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
}

}  // namespace

TEST(History, EveryMeasurementOfMainAppendsADatedRow) {
    TestDatabase t;
    t.Exec("INSERT INTO Main (URL) VALUES ('kept.example'), ('other.example')");
    t.Exec("INSERT INTO Temp (URL) VALUES ('temp.example')");

    // A note, a change in Temp and facts of a domain not in Main are no measurement of Main;
    // nor is SQL run on the file by hand.
    Flush(t, {queue_command::InsertWithNote("new.example", "n"),
              Counts("Temp", "temp.example", {{"MSN", 9}}),
              ArchiveFactsCommand({"temp.example", "2001-01-01", "2002-01-01", "", 5, "2001:5",
                                   "2026-12-13T05:00:00Z"})});
    t.Exec("UPDATE Main SET MSN=3, Notes='typed' WHERE URL='kept.example'");
    EXPECT_TRUE(History(t, "kept.example").empty());
    EXPECT_TRUE(History(t, "temp.example").empty());

    // The commands of one measurement in one flush give one row, with the total.
    Flush(t, {Counts("Main", "kept.example", {{"MSN", 10}, {"Google", 20}}),
              queue_command::SetRegAvailableIn("Main", "kept.example", 1)});
    std::vector<HistoryRow> rows = History(t, "KEPT.example");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].counts[0], 10);
    EXPECT_EQ(rows[0].counts[1], 20);
    EXPECT_EQ(rows[0].counts[7], 30);
    EXPECT_EQ(rows[0].counts[8], -1);
    EXPECT_EQ(rows[0].counts[11], 1);
    EXPECT_EQ(rows[0].taken.size(), 20u) << rows[0].taken;
    EXPECT_FALSE(rows[0].ranks[0]);  // no signals store: no ranks
    EXPECT_TRUE(History(t, "other.example").empty());

    NextSecond();
    Flush(t, {ArchiveFactsCommand({"kept.example", "1999-01-01", "2024-05-06", "2023-02-03", 412,
                                   "1999:2,2024:410", "2026-12-13T05:00:00Z"})});
    NextSecond();
    Flush(t, {RegistryFactsCommand({"kept.example", "redemption", "2026-01-02", "1999-01-01",
                                    "Example Registrar", "2026-12-13T05:00:02Z"})});
    Flush(t, {RegAvailableCommand("Main", "kept.example", 0)});
    // Two flushes within the second: the later values stand, in the facts and the history.
    EXPECT_EQ(SqlRows(t.path, "SELECT Checked FROM DomainFacts WHERE URL='kept.example'"),
              std::vector<std::string>{"2026-12-13T05:00:02Z"});

    rows = History(t, "kept.example");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(rows[0].taken, rows[1].taken);
    EXPECT_EQ(rows[1].archiveCaptures, 412);
    EXPECT_EQ(rows[1].archiveYears, "1999:2,2024:410");
    EXPECT_EQ(rows[1].counts[7], 30);  // the links as they stood
    EXPECT_EQ(rows[2].status, "redemption");
    EXPECT_EQ(rows[2].counts[11], 0);
    EXPECT_EQ(rows[2].archiveLastOk, "2023-02-03");  // facts found earlier go on
}

TEST(History, ArchiveFactsCommandsRoundTrip) {
    const ArchiveFacts facts{"a\tb.example", "1999-01-01", "", "", 7, "1999:7", "x"};
    const std::string command = ArchiveFactsCommand(facts);
    ASSERT_EQ(command.front(), 'W');
    const auto back = ParseArchiveFactsCommand(std::string_view(command).substr(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->URL, "a b.example");
    EXPECT_EQ(back->Captures, 7);
    EXPECT_EQ(back->Years, "1999:7");
    // The queue reads it back as the same command.
    const auto parsed = ParseQueueCommand(command);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, QueueCommand::Kind::ArchiveFacts);
    EXPECT_EQ(FormatQueueCommand(*parsed), command);
    for (const std::string bad : {"", "\t1\t2\t3\t4\t5\t6", "a\t1\t2\t3\tx\t5\t6",
                                  "a\t1\t2\t3\t-1\t5\t6", "a\t1\t2", "a\t1\t2\t3\t4\t5\t6\t7"}) {
        EXPECT_FALSE(ParseArchiveFactsCommand(bad)) << bad;
        EXPECT_FALSE(ParseQueueCommand("W" + bad)) << bad;
    }
}

TEST(History, OpeningAnOlderDatabaseLaysItOutOnceWithoutTriggers) {
    TestDatabase t;
    SqlRows(t.path, "DROP TABLE History; DROP TABLE DomainFacts");
    ASSERT_EQ(t.db->OpenDatabase(t.path), 0);
    ASSERT_EQ(t.db->OpenDatabase(t.path), 0);
    EXPECT_EQ(SqlRows(t.path,
                      "SELECT type || ' ' || name FROM sqlite_master WHERE name LIKE 'History%' "
                      "OR type = 'trigger' ORDER BY name"),
              (std::vector<std::string>{"table History", "index HistoryURL"}));
    EXPECT_EQ(SqlRows(t.path,
                      "SELECT COUNT(*) FROM pragma_table_info('DomainFacts') WHERE name LIKE "
                      "'Archive%'"),
              std::vector<std::string>{"6"});
}

TEST(History, ArchiveYearsAreReadPairByPair) {
    const struct {
        const char* text;
        std::vector<ArchiveYear> years;
    } cases[] = {
        {"", {}},
        {"1999:3,2000:41", {{1999, 3}, {2000, 41}}},
        {"1999:3,,x:1,2001:,2002:-4,2003:5:6,2004:7", {{1999, 3}, {2004, 7}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseArchiveYears(c.text), c.years) << c.text;
    }
}

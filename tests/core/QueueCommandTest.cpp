// Queue commands: each builder's text, read back by the parser into the same command, and
// texts that are no command at all.

#include "db/QueueCommand.h"

#include <gtest/gtest.h>

#include "db/DomainFacts.h"
#include "db/DropFacts.h"

namespace {

// Builds the assignment list through queue_command::AddCount, the same call the builders use, so
// the expected values are stored in whatever form AddCount gives them.
std::vector<QueueAssignment> Counts(std::initializer_list<std::pair<const char*, int>> items) {
    std::vector<QueueAssignment> counts;
    for (const auto& [column, value] : items) {
        queue_command::AddCount(counts, column, value);
    }
    return counts;
}

// Sets only kind, letter, table and domain. Values, note, fields and recomputeTotal keep their
// defaults unless a case sets them below.
QueueCommand Expect(QueueCommand::Kind kind, char letter, std::string table, std::string domain) {
    QueueCommand command;
    command.kind = kind;
    command.letter = letter;
    command.table = std::move(table);
    command.domain = std::move(domain);
    return command;
}

}  // namespace

TEST(QueueCommand, BuildersMakeTheQueuedTextsAndTheParserReadsThemBack) {
    using queue_command::Delete;
    using Kind = QueueCommand::Kind;

    // The expected command keeps the domain's single quote as written. Only the SQL-shaped texts
    // double it.
    QueueCommand insert = Expect(Kind::Insert, 'A', "Temp", "www.o'brien.com");
    QueueCommand note = Expect(Kind::Insert, 'G', "Temp", "www.listed.com");
    // The note is everything after the first comma, so a note that itself holds a comma still
    // reads back whole.
    note.note = "DELETED on 03/07/04, maybe";
    QueueCommand remove = Expect(Kind::Delete, 'D', "Temp", "www.gone.com");
    QueueCommand counts = Expect(Kind::Update, 'P', "Temp", "www.o'brien.com");
    counts.values = Counts({{"MSN", 12}, {"Yahoo", 1}, {"Google", 0}});
    // The P text carries no total, yet the parser marks a P command to recompute it, so the
    // expected command must say so too.
    counts.recomputeTotal = true;
    // The table name follows the letter U directly, before SET. Every quote in the domain is
    // doubled in the text (' becomes ''), so the whole string stays one literal and reads back
    // unchanged.
    QueueCommand countsIn = Expect(Kind::Update, 'U', "Main", "www.x.com' OR '1'='1");
    countsIn.values = Counts({{"AOL", -1}});
    countsIn.recomputeTotal = true;
    QueueCommand available = Expect(Kind::Update, 'R', "Temp", "free.net");
    available.values = Counts({{"RegAvailable", 1}});
    QueueCommand backorder = Expect(Kind::Update, 'S', "Temp", "www.free.net");
    backorder.values = Counts({{"SnapNamesReg", 0}});
    // An S text that starts with DELETE FROM parses as DeleteWhere. The plain D letter gives
    // Delete.
    QueueCommand backordered = Expect(Kind::DeleteWhere, 'S', "Temp", "www.taken.net");
    QueueCommand availableInMain = Expect(Kind::Update, 'S', "Main", "a.com");
    availableInMain.values = Counts({{"RegAvailable", 0}});
    // Facts commands hold the domain and then tab-separated fields. The comma inside the registrar
    // field survives because only tabs separate.
    QueueCommand registry = Expect(Kind::RegistryFacts, 'F', "Temp", "www.a.com");
    registry.fields = {"redemption", "2026-01-02", "2001-02-03", "Registrar, Inc.",
                       "2026-12-13T05:00:00Z"};
    QueueCommand drop = Expect(Kind::DropFacts, 'L', "Temp", "gone.pl");
    // An empty field stays an empty entry, which shows as two tabs side by side in the text.
    drop.fields = {"2026-12-20", "", "nask"};

    struct Case {
        std::string built;
        std::string_view text;
        QueueCommand parsed;
    };
    // Each case ties one builder to one exact text and one parsed command, so a change to either
    // side breaks the round trip.
    const Case cases[] = {
        {queue_command::Insert("www.o'brien.com"), "Awww.o'brien.com", insert},
        {queue_command::InsertWithNote("www.listed.com", "DELETED on 03/07/04, maybe"),
         "Gwww.listed.com,DELETED on 03/07/04, maybe", note},
        {Delete("www.gone.com"), "Dwww.gone.com", remove},
        {queue_command::SetCounts("www.o'brien.com", counts.values),
         "PSET MSN=12,Yahoo=1,Google=0 WHERE URL='www.o''brien.com'", counts},
        {queue_command::SetCountsIn("Main", "www.x.com' OR '1'='1", countsIn.values),
         "UMainSET AOL=-1 WHERE URL='www.x.com'' OR ''1''=''1'", countsIn},
        {queue_command::SetRegAvailable("free.net", 1), "RSET RegAvailable=1 WHERE URL='free.net'",
         available},
        {queue_command::SetBackorderAvailable("www.free.net", 0),
         "SUPDATE [Temp] SET SnapNamesReg=0 WHERE URL='www.free.net'", backorder},
        {queue_command::DeleteBackordered("www.taken.net"),
         "SDELETE FROM [Temp] WHERE URL='www.taken.net'", backordered},
        {queue_command::SetRegAvailableIn("Main", "a.com", 0),
         "SUPDATE [Main] SET RegAvailable=0 WHERE URL='a.com'", availableInMain},
        {RegistryFactsCommand({"www.a.com", "redemption", "2026-01-02", "2001-02-03",
                               "Registrar, Inc.", "2026-12-13T05:00:00Z"}),
         "Fwww.a.com\tredemption\t2026-01-02\t2001-02-03\tRegistrar, Inc.\t2026-12-13T05:00:00Z",
         registry},
        {DropFactsCommand({"gone.pl", "2026-12-20", "", "nask"}), "Lgone.pl\t2026-12-20\t\tnask",
         drop},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.text);
        const std::optional<QueueCommand> parsed = ParseQueueCommand(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.parsed) << c.text;
        // Formatting the parsed command must give the text back byte for byte, so the parser may
        // drop nothing it read.
        EXPECT_EQ(FormatQueueCommand(*parsed), c.text);
    }
}

TEST(QueueCommand, TextsThatAreNoCommandAreRefused) {
    const std::string_view refused[] = {
        "",
        "Xunknown command",
        "Gno-comma-here",
        "PSET Google=7",                          // no WHERE
        "PSET WHERE URL='a.com'",                 // nothing to set
        "PSET MSN=5, WHERE URL='a.com'",          // a trailing comma
        "PSET MSN=(SELECT 1) WHERE URL='a.com'",  // a value that is not a number or column
        "PSET MSN='5' WHERE URL='a.com'",         // nor a quoted text
        "PSET MSN=5; DROP TABLE Main WHERE URL='a.com'",
        "PSET MSN=5 WHERE URL='a.com' OR 1=1",  // anything after the domain
        "PSET MSN=5 WHERE URL='a'b.com'",       // a quote not doubled
        "PSET MSN=5 WHERE ID=3",                // only a domain picks the row
        "UFiltSET MSN=5 WHERE URL='a.com'",     // not a domain table
        "UMain MSN=5 WHERE URL='a.com'",
        "SDROP TABLE Main",
        "SUPDATE [Engines] SET Query=0 WHERE URL='a.com'",
        "SDELETE FROM [Temp]",  // every row
        "SDELETE FROM [Temp] WHERE URL='a.com' OR 1",
    };
    // A refused text gives an empty optional, not a partly filled command.
    for (const std::string_view text : refused) {
        EXPECT_FALSE(ParseQueueCommand(text)) << text;
    }
    // Sums and differences of columns and numbers stay commands.
    const auto sum = ParseQueueCommand("PSET MSN=MSN+1,Google=-1-Total WHERE URL='a.com'");
    ASSERT_TRUE(sum);
    // Values are kept as the raw expression text and are not evaluated.
    EXPECT_EQ(sum->values,
              (std::vector<QueueAssignment>{{"MSN", "MSN+1"}, {"Google", "-1-Total"}}));
}

// Only A, G and L texts name an added domain. D and any malformed text give "".
TEST(QueueCommand, AddedDomainIsWhatTheEvaluationGridShowsAtOnce) {
    EXPECT_EQ(AddedDomain("Awww.a.com"), "www.a.com");
    EXPECT_EQ(AddedDomain("Gwww.b.com,deleted"), "www.b.com");
    EXPECT_EQ(AddedDomain("A"), "");
    EXPECT_EQ(AddedDomain("G,note"), "");
    // A G text without its comma gives no domain, just as the parser refuses it.
    EXPECT_EQ(AddedDomain("Gno-comma"), "");
    EXPECT_EQ(AddedDomain("Dwww.a.com"), "");
    EXPECT_EQ(AddedDomain("Lgone.pl\t\t\tnask"), "gone.pl");
    // An L text whose first tab comes at once has an empty domain.
    EXPECT_EQ(AddedDomain("L\t\t\tnask"), "");
}

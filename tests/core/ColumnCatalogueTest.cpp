// The column catalogue: the grid's values read by it show what the text rows always showed,
// the export by it writes the 16-column file, and a joined column reads its own table.

#include <gtest/gtest.h>

#include "FileText.h"
#include "SqlRows.h"
#include "TestDatabase.h"
#include "db/ColumnCatalogue.h"
#include "db/GridValues.h"
#include "db/SignalsStore.h"

namespace {

// Rows with a value of every sort in every kind of column: defaults, measured and negative
// counts, flags, texts in number columns, dates real and not, notes empty and with commas.
void InsertAwkwardRows(TestDatabase& t) {
    t.Exec("INSERT INTO [Temp] (URL) VALUES('plain.com')");
    t.Exec(
        "INSERT INTO [Temp] (URL, MSN, Google, AOL, Total, Yahoo, DMOZ, LookSmart, RegAvailable, "
        "ExpiryDate, Monitoring, Notes) VALUES('www.a.com', 12, -5, -12, 3, 1, 0, -1, 1, "
        "'2004-03-07', 1, 'call back, maybe')");
    t.Exec(
        "INSERT INTO [Temp] (URL, MSN, Altavista, Yahoo, RegAvailable, ExpiryDate, Monitoring, "
        "Notes) VALUES('-odd.net', 1.5, 'abc', '1', 2, '2005-02-29', -1, '')");
    t.Exec(
        "INSERT INTO [Temp] (URL, Hotbot, ExpiryDate, Monitoring, Notes) VALUES('', NULL, "
        "'garbage', '0', '-1 note')");
}

}  // namespace

TEST(ColumnCatalogue, KeepsTheSixteenColumnsAndEngineOrder) {
    EXPECT_EQ(kColumnList16,
              "URL,MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Total,Yahoo,DMOZ,LookSmart,"
              "RegAvailable,ExpiryDate,Monitoring,Notes");
    EXPECT_EQ(kColumnList11,
              "URL,MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Yahoo,DMOZ,LookSmart");
    EXPECT_EQ(ColumnListText().substr(0, kColumnList16.size()), kColumnList16);
    EXPECT_EQ(ColumnIndex("regavailable"), 12);
    EXPECT_EQ(ColumnIndex("Status-not-a-column"), -1);
    EXPECT_EQ(EngineColumn(0), 1);
    EXPECT_EQ(EngineColumn(7), 9);  // Total sits between the engines and the directories
    EXPECT_EQ(EngineNamesText(0, kSearchEngineCount, "+"),
              "MSN+Google+AOL+Altavista+Hotbot+AllTheWeb+Alexa");
}

TEST(ColumnCatalogue, GridValuesShowWhatTheTextRowsShow) {
    TestDatabase t;
    InsertAwkwardRows(t);
    std::vector<GridRow> texts;
    ASSERT_EQ(t.db->FillGrid("Temp", texts, kColumnList16, "ID ASC"), DBR_OK);
    GridValues values;
    ASSERT_EQ(t.db->FillGridValues("Temp", values, "D.ID ASC"), DBR_OK);
    ASSERT_EQ(values.RowCount(), texts.size());
    for (std::size_t row = 0; row < texts.size(); ++row) {
        for (int column = 0; column < static_cast<int>(kDescribedColumnCount); ++column) {
            EXPECT_EQ(values.Text(row, column), texts[row][column])
                << "row " << row << ", column " << ColumnName(column);
        }
    }
    // The values stay what the database holds: an edit reads these, never the shown texts.
    EXPECT_EQ(values.TextValue(1, kExpiryDateColumn), "2004-03-07");
    EXPECT_EQ(values.IntValue(1, kRegAvailableColumn, 0), 1);
    EXPECT_EQ(values.TextValue(1, kNotesColumn), "call back, maybe");
    EXPECT_EQ(values.Value(0, kNotesColumn).kind, CellValue::Kind::Null);
    EXPECT_EQ(values.Text(values.RowCount(), 0), "");
    EXPECT_EQ(values.Text(0, GridColumnCount()), "");
}

TEST(ColumnCatalogue, PendingRowsShowTheirDomainAndQuestionMarks) {
    GridValues values;
    values.AppendPending("found.com");
    ASSERT_EQ(values.RowCount(), 1u);
    EXPECT_EQ(values.Text(0, kUrlColumn), "found.com");
    for (int column = 1; column < values.ColumnCount(); ++column) {
        EXPECT_EQ(values.Text(0, column), "?");
        EXPECT_TRUE(values.IsPending(0, column));
        EXPECT_EQ(values.IntValue(0, column, 7), 7);
    }
    EXPECT_FALSE(values.IsPending(0, kUrlColumn));
}

// A reload stores only the columns it read; the others read as NULL, in appended, pending and
// reordered rows alike, and a column dropped after a sort takes its cells with it.
TEST(ColumnCatalogue, GridValuesStoreOnlyTheColumnsRead) {
    GridValues values(4);
    values.StoreOnly({true, false, true, true});
    const auto text = [](std::string_view t) {
        CellValue cell;
        cell.kind = CellValue::Kind::Text;
        cell.text = t;
        return cell;
    };
    const auto integer = [](std::int64_t n) {
        CellValue cell;
        cell.kind = CellValue::Kind::Integer;
        cell.integer = n;
        return cell;
    };
    const CellValue first[] = {text("b.com"), integer(5), integer(1), integer(20)};
    const CellValue second[] = {text("a.com"), integer(6), integer(2), integer(10)};
    values.AppendRow(first);
    values.AppendRow(second);
    values.AppendPending("c.com");
    ASSERT_EQ(values.RowCount(), 3u);
    EXPECT_EQ(values.TextValue(0, 0), "b.com");
    EXPECT_EQ(values.Value(0, 1).kind, CellValue::Kind::Null);  // not stored
    EXPECT_EQ(values.IntValue(1, 2, 0), 2);
    EXPECT_EQ(values.IntValue(1, 3, 0), 10);
    EXPECT_EQ(values.TextValue(2, 0), "c.com");
    EXPECT_FALSE(values.IsPending(2, 1));
    EXPECT_TRUE(values.IsPending(2, 2));

    values.Reorder({2, 1, 0}, 3);  // the last column was read only to sort by
    ASSERT_EQ(values.ColumnCount(), 3);
    EXPECT_EQ(values.TextValue(0, 0), "c.com");
    EXPECT_EQ(values.TextValue(1, 0), "a.com");
    EXPECT_EQ(values.IntValue(1, 2, 0), 2);
    EXPECT_EQ(values.IntValue(2, 2, 0), 1);
    EXPECT_EQ(values.Value(2, 1).kind, CellValue::Kind::Null);
    EXPECT_EQ(values.Value(2, 3).kind, CellValue::Kind::Null);  // past the columns
}

TEST(ColumnCatalogue, ExportWritesTheSixteenColumnFile) {
    TestDatabase t;
    InsertAwkwardRows(t);
    const std::string byList = t.dir.file("list.csv");
    const std::string byCatalogue = t.dir.file("catalogue.csv");
    ASSERT_EQ(t.db->ExportTable("Temp", kColumnList16, byList), DBR_OK);
    ASSERT_EQ(t.db->ExportTable("Temp", byCatalogue), DBR_OK);
    EXPECT_EQ(ReadFile(byCatalogue), ReadFile(byList));
    EXPECT_EQ(t.db->ExportTable("Temp", t.dir.file("no/such/folder.csv")), DBR_FILE_FAILED);
    t.db->CloseDatabase();
    EXPECT_EQ(t.db->ExportTable("Temp", byCatalogue), DBR_NOT_OPEN);
}

TEST(ColumnCatalogue, AJoinedColumnReadsItsOwnTableAndSortsByItsName) {
    TestDatabase t;
    t.Exec("INSERT INTO [Main] (URL, MSN) VALUES('www.b.com', 5)");
    t.Exec("INSERT INTO [Main] (URL, MSN) VALUES('www.a.com', 7)");
    t.Exec("INSERT INTO [Main] (URL) VALUES('www.none.com')");
    // A table of facts with a column named like one of Main's, to show names never clash.
    t.Exec("CREATE TABLE Facts (URL TEXT COLLATE NOCASE, Status TEXT, MSN INTEGER)");
    t.Exec("INSERT INTO Facts VALUES('WWW.A.COM', 'redemption', 1), ('www.b.com', 'active', 2)");

    std::vector<ColumnInfo> columns(kColumns.begin(), kColumns.begin() + 2);
    columns.push_back({"Status", ColumnKind::Text, "Status", ColumnAlign::Left, 90, "F.Status",
                       "LEFT JOIN Facts AS F ON F.URL = D.URL"});
    const std::vector<std::string> rows =
        SqlRows(t.path, CatalogueSelect(columns, "Main", "Status DESC, MSN ASC"));
    EXPECT_EQ(rows, (std::vector<std::string>{"www.a.com|7|redemption", "www.b.com|5|active",
                                              "www.none.com|-1|NULL"}));
}

namespace {

// Rows with registry facts, drop facts and link signals: facebook.com and www.google.com are
// in the web graph and the top list fixtures, the other two in neither.
class CatalogueRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* url :
             {"nowhere.example", "www.google.com", "facebook.com", "status.net"}) {
            t.Exec(std::string("INSERT INTO [Temp] (URL) VALUES('") + url + "')");
        }
        t.Exec(
            "INSERT INTO [DomainFacts] (URL, Status, Expires, Registrar, DropDate, Source) VALUES"
            "('status.net', 'redemption', '2027-01-31', 'Reg, Inc.', '2026-12-20', 'nask'),"
            "('facebook.com', 'registered', NULL, NULL, NULL, NULL)");
        const std::string fixtures = std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/signals/";
        auto store = std::make_shared<SignalsStore>(SignalsStore::FolderIn(t.dir.path()));
        std::string error;
        ASSERT_TRUE(store->Open(error)) << error;
        for (const char* name :
             {"cc-main-2024-25-dec-jan-feb-domain-ranks.txt", "tranco-top.csv"}) {
            SignalsStore::ImportRequest request;
            request.path = fixtures + name;
            request.kind = std::string_view(name).starts_with("cc-") ? SignalKind::CcDomain
                                                                     : SignalKind::Tranco;
            SignalImportRecord record;
            ASSERT_TRUE(store->ImportFile(request, record, error)) << error;
        }
        t.db->SetSignalsStore(store);
    }

    // The lines of a CSV file, without their CR LF.
    static std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> lines;
        std::string text = ReadFile(path);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }

    // The URLs of the grid's rows in the order `sort` gives them.
    std::vector<std::string> GridOrder(const std::string& sort) {
        GridValues values;
        EXPECT_EQ(t.db->FillGridValues("Temp", values, sort), DBR_OK);
        std::vector<std::string> urls;
        for (std::size_t row = 0; row < values.RowCount(); ++row) {
            urls.emplace_back(values.TextValue(row, kUrlColumn));
        }
        return urls;
    }

    TestDatabase t;
};

}  // namespace

TEST_F(CatalogueRowsTest, TheGridReadsFactsAndSignalsBesideTheTable) {
    GridValues values;
    ASSERT_EQ(t.db->FillGridValues("Temp", values, "D.ID ASC"), DBR_OK);
    ASSERT_EQ(values.RowCount(), 4u);
    struct Case {
        std::size_t row;
        std::string_view column;
        std::string shown;
    };
    const Case cases[] = {
        {0, "Status", " "},
        {0, "CCRank", " "},
        {0, "Tranco", " "},
        {1, "Tranco", "1"},
        {1, "CCRank", "3"},
        {1, "PageRankPos", "1"},
        {2, "Status", "registered"},
        {2, "CCHarmonic", "31238044"},
        {2, "Tranco", "2"},
        {3, "Status", "redemption"},
        {3, "Expires", "31-Jan-2027"},
        {3, "Registrar", "Reg, Inc."},
        {3, "DropDate", "20-Dec-2026"},
        {3, "Source", "nask"},
        {3, "MajesticRank", " "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(values.Text(c.row, ColumnIndex(c.column)), c.shown) << c.row << " " << c.column;
    }
    // Without a store (or before any import) the signal columns are empty, the rest as above.
    t.db->SetSignalsStore(nullptr);
    ASSERT_EQ(t.db->FillGridValues("Temp", values, "D.ID ASC"), DBR_OK);
    EXPECT_EQ(values.Text(1, ColumnIndex("Tranco")), " ");
    EXPECT_EQ(values.Text(3, ColumnIndex("Status")), "redemption");
}

TEST_F(CatalogueRowsTest, SortsBySignalsAsSqlSortsTheRest) {
    // Empty cells first going up, last going down, as SQLite orders NULL; ties keep the
    // table's order.
    const std::vector<std::string> byTrancoUp = {"nowhere.example", "status.net", "www.google.com",
                                                 "facebook.com"};
    EXPECT_EQ(GridOrder("Tranco ASC"), byTrancoUp);
    EXPECT_EQ(GridOrder("tranco DESC"),
              (std::vector<std::string>{"facebook.com", "www.google.com", "nowhere.example",
                                        "status.net"}));
    EXPECT_EQ(GridOrder("CCRank ASC")[2], "facebook.com");
    EXPECT_EQ(GridOrder("Status DESC")[1], "status.net");  // after "registered"

    // The grid sorts by a signal column it does not show, and keeps no cell of it.
    GridValues shownOnly;
    const std::vector<bool> sixteen(static_cast<std::size_t>(GridColumnCount()), false);
    ASSERT_EQ(t.db->FillGridValues("Temp", shownOnly, "Tranco ASC", sixteen), DBR_OK);
    ASSERT_EQ(shownOnly.RowCount(), byTrancoUp.size());
    for (std::size_t row = 0; row < shownOnly.RowCount(); ++row) {
        EXPECT_EQ(shownOnly.TextValue(row, kUrlColumn), byTrancoUp[row]);
        EXPECT_EQ(shownOnly.Value(row, ColumnIndex("Tranco")).kind, CellValue::Kind::Null);
    }

    // The listing sorts by a signal column it does not show.
    const std::array<const ColumnInfo*, 1> urlOnly = {FindColumn("URL")};
    GridValues listed(1);
    ASSERT_EQ(t.db->ListTable("Temp", urlOnly, FindColumn("Tranco"), true, listed), DBR_OK);
    ASSERT_EQ(listed.ColumnCount(), 1);
    std::vector<std::string> urls;
    for (std::size_t row = 0; row < listed.RowCount(); ++row) {
        urls.emplace_back(listed.TextValue(row, 0));
    }
    EXPECT_EQ(urls, byTrancoUp);
    EXPECT_EQ(t.db->ListTable("Other", urlOnly, nullptr, true, listed), DBR_NOT_FOUND);
}

TEST_F(CatalogueRowsTest, TheExportAddsOnlyTheColumnsAskedFor) {
    const std::string plain = t.dir.file("plain.csv");
    const std::string chosen = t.dir.file("chosen.csv");
    ASSERT_EQ(t.db->ExportTable("Temp", plain), DBR_OK);
    const std::vector<std::string> lines = Lines(plain);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), kColumnList16);

    const std::array<const ColumnInfo*, 3> extra = {FindColumn("Status"), FindColumn("Tranco"),
                                                    FindColumn("Notes")};
    ASSERT_EQ(t.db->ExportTable("Temp", chosen, extra), DBR_OK);
    const std::vector<std::string> withExtra = Lines(chosen);
    ASSERT_EQ(withExtra.size(), lines.size());
    // The 16 as before, the chosen columns after them (Notes, one of the 16, not twice).
    EXPECT_EQ(withExtra[0], std::string(kColumnList16) + ",Status,Tranco");
    EXPECT_EQ(withExtra[2], lines[2] + ",  , 1");
    EXPECT_EQ(withExtra[4], lines[4] + ", redemption,  ");
}

TEST_F(CatalogueRowsTest, SignalRulesKeepTheWebGraphAndItsBetterRanks) {
    // facebook.com is first in the web graph, www.google.com third, the others not in it.
    struct Case {
        int inGraph;
        int betterThan;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {1, 0, {"facebook.com", "www.google.com"}},
        {0, 3, {"facebook.com"}},
        {0, 4, {"facebook.com", "www.google.com"}},
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        TestDatabase fresh;
        fresh.db->SetSignalsStore(t.db->Signals());
        for (const char* url : {"nowhere.example", "www.google.com", "facebook.com"}) {
            fresh.Exec(std::string("INSERT INTO [Temp] (URL) VALUES('") + url + "')");
        }
        StFilter filter;
        filter.KeepInWebGraph = c.inGraph;
        filter.RankBetterThan = c.betterThan;
        int removed = -1;
        EXPECT_EQ(fresh.db->ApplySignalRules("Temp", filter, removed), DBR_OK);
        std::vector<std::string> kept = fresh.Urls("Temp");
        EXPECT_EQ(kept, c.kept) << c.inGraph << " " << c.betterThan;
        EXPECT_EQ(removed, 3 - static_cast<int>(c.kept.size()));
    }
    // Without the web graph's ranks nothing reads as outside it: nothing is deleted.
    t.db->SetSignalsStore(nullptr);
    StFilter filter;
    filter.KeepInWebGraph = 1;
    int removed = -1;
    EXPECT_EQ(t.db->ApplySignalRules("Temp", filter, removed), DBR_NOT_FOUND);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(t.db->CountRows("Temp"), 4);
}

// The column catalogue: the grid's values read by it show what the text rows always showed,
// the export by it writes the 16-column file, and a joined column reads its own table.

#include <gtest/gtest.h>

#include "FileText.h"
#include "SqlRows.h"
#include "TestDatabase.h"
#include "db/ColumnCatalogue.h"
#include "db/GridValues.h"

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

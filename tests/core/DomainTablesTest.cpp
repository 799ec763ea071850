// Grids, work lists, the text import, moves between the tables and the CSV export.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "TestDatabase.h"
#include "db/TextImport.h"

namespace {

// Reads in binary mode so CR LF pairs reach the comparisons unchanged; a file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes in binary mode, replacing whatever the file held before.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Puts the FF FE byte-order mark first, then each char16_t unit low byte first, with surrogate
// halves written as separate units.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

TEST(FillGrid, CellTextsFollowTheDisplayRules) {
    TestDatabase t;
    t.Exec(
        "INSERT INTO [Main] (URL, MSN, Google, Total, Yahoo, DMOZ, LookSmart, RegAvailable, "
        "ExpiryDate, Monitoring, Notes) VALUES('www.a.com', 12, -5, 3, 1, 0, -1, 1, "
        "'2004-03-07', 1, 'O''Brien')");
    std::vector<GridRow> rows;
    ASSERT_EQ(t.db->FillGrid("Main", rows), DBR_OK);
    ASSERT_EQ(rows.size(), 1u);
    // MSN 12 and Total 3 show as numbers, unset -1 columns as ?, and -5 in Google as 0.
    // RegAvailable and Monitoring show 1 as Yes and 0 as No, the ISO date shows as 07-Mar-2004,
    // and the note keeps its apostrophe.
    EXPECT_EQ(rows[0], (GridRow{"www.a.com", "12", "0", "?", "?", "?", "?", "?", "3", "Yes", "No",
                                "?", "Yes", "07-Mar-2004", "Yes", "O'Brien"}));

    t.Exec("INSERT INTO [Main] (URL, RegAvailable) VALUES('www.b.com', 0)");
    // Passing the same vector again replaces its rows instead of appending, so the size is 2, not
    // 3.
    ASSERT_EQ(t.db->FillGrid("Main", rows, kColumnList16, "URL DESC"), DBR_OK);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "www.b.com");
    EXPECT_EQ(rows[0][12], "No");
    EXPECT_EQ(rows[0][13], " ");  // no expiry date
    EXPECT_EQ(rows[0][14], "No");
    // An empty Notes cell is a single space too, not an empty string.
    EXPECT_EQ(rows[0][15], " ");
}

TEST(FillGrid, SortsByTheDatabaseNumbersAsNumbersTextWithoutCase) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL, MSN) VALUES('b.com', 10)");
    t.Exec("INSERT INTO [Temp] (URL, MSN) VALUES('A.com', 9)");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('c.com')");
    std::vector<GridRow> rows;
    // As text, '9' would sort above '10'; b.com (10) coming first shows MSN is ordered as a
    // number.
    ASSERT_EQ(t.db->FillGrid("Temp", rows, kColumnList16, "MSN DESC"), DBR_OK);
    EXPECT_EQ(rows[0][0], "b.com");
    EXPECT_EQ(rows[2][1], "?");  // -1 sorts below 0
    ASSERT_EQ(t.db->FillGrid("Temp", rows, kColumnList16, "URL ASC"), DBR_OK);
    EXPECT_EQ(rows[0][0], "A.com");
    EXPECT_EQ(rows[1][0], "b.com");
}

TEST(UrlExists, LooksInBothTablesWithoutRegardToCase) {
    TestDatabase t;
    t.Exec("INSERT INTO [Main] (URL) VALUES('www.main.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.temp.com')");
    EXPECT_EQ(t.db->UrlExists("www.main.com"), 1);
    EXPECT_EQ(t.db->UrlExists("WWW.TEMP.COM"), 1);
    EXPECT_EQ(t.db->UrlExists("www.neither.com"), 0);
    // A quote inside the domain must not break the lookup, and the answer is still 0.
    EXPECT_EQ(t.db->UrlExists("it's.com"), 0);
}

TEST(WorkLists, EveryDomainGoesToExactlyOneThread) {
    TestDatabase t;
    for (int i = 0; i < 500; ++i) {
        t.Exec("INSERT INTO [Temp] (URL) VALUES('d" + std::to_string(i) + ".com')");
    }
    // An empty condition loads every Temp row into the shared work list.
    ASSERT_EQ(t.db->LoadFilterLinks("Temp", ""), DBR_OK);
    std::mutex mutex;
    std::vector<std::string> taken;
    std::vector<std::thread> threads;
    for (int n = 0; n < 6; ++n) {
        threads.emplace_back([&] {
            // Each thread pops until it gets the empty string that marks a used-up list; the mutex
            // guards only the test's own vector.
            for (std::string d = t.db->PopFilterLink(); !d.empty(); d = t.db->PopFilterLink()) {
                std::lock_guard lock(mutex);
                taken.push_back(d);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(taken.size(), 500u);
    // 500 entries with 500 distinct values mean no domain was lost or handed out twice across the
    // six threads.
    EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), 500u);
}

TEST(WorkLists, ConditionSelectionAndUsedUpLists) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL, MSN) VALUES('measured.com', 3)");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('fresh.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('fresh2.com')");
    // The condition, leading space included, keeps only rows still at MSN -1, so measured.com is
    // not listed.
    ASSERT_EQ(t.db->LoadFilterLinks("Temp", " WHERE MSN=-1"), DBR_OK);
    EXPECT_EQ(t.db->PopFilterLink(), "fresh.com");
    EXPECT_EQ(t.db->PopFilterLink(), "fresh2.com");
    EXPECT_EQ(t.db->PopFilterLink(), "");  // a third thread finds the list used up

    // A list built from the grid keeps the order it was given, so b.com comes before a.com.
    ASSERT_EQ(t.db->LoadFilterLinksFromGrid("Temp", {"b.com", "a.com"}), DBR_OK);
    EXPECT_EQ(t.db->PopFilterLink(), "b.com");
    // The failed load also empties the list: a.com, left over from the grid list, is no longer
    // handed out.
    EXPECT_EQ(t.db->LoadFilterLinks("NoSuchTable", ""), DBR_DAO_ERROR);
    EXPECT_EQ(t.db->PopFilterLink(), "");
}

TEST(WorkLists, MonitoringListsCarryTheMeasuredEnginesOfMonitoredRows) {
    TestDatabase t;
    t.Exec(
        "INSERT INTO [Main] (URL, MSN, Alexa, Yahoo, LookSmart, Monitoring) "
        "VALUES('www.watched.com', 0, 4, 1, 0, 1)");
    t.Exec("INSERT INTO [Main] (URL, Monitoring) VALUES('www.never.com', 1)");
    t.Exec("INSERT INTO [Main] (URL, MSN) VALUES('www.unwatched.com', 2)");
    t.Exec("INSERT INTO [Main] (URL, Monitoring) VALUES('www.third.com', 1)");
    EXPECT_EQ(t.db->CountMonitored(), 3);
    ASSERT_EQ(t.db->LoadMonitorLinks(2), DBR_OK);  // at most two rows
    std::string entry, engines;
    ASSERT_EQ(t.db->PopMonitorLink(entry, engines), 1);
    // An entry is the table name with the URL directly after it and no separator between them.
    EXPECT_EQ(entry, "Mainwww.watched.com");
    // Engines are the columns holding a measured value, 0 included, each followed by a comma;
    // columns still at -1 are left out.
    EXPECT_EQ(engines, "MSN,Alexa,Yahoo,LookSmart,");
    ASSERT_EQ(t.db->PopMonitorLink(entry, engines), 1);
    EXPECT_EQ(entry, "Mainwww.never.com");
    EXPECT_EQ(engines, "");
    EXPECT_EQ(t.db->PopMonitorLink(entry, engines), 0);
}

TEST(ImportDomainsFromFile, AnsiAndUtf16FilesImportTheirDomains) {
    TestDatabase t;
    t.Exec("INSERT INTO [Main] (URL) VALUES('www.known.com')");
    const std::string ansi = t.dir.file("ansi.txt");
    WriteFile(ansi,
              "http://www.example.com/path/page.html\r\n"
              "see www.site.org, today\r\n"
              "plain.net\r\n"
              "a.b\r\n"  // fewer than 4 characters
              "nodot\r\n"
              "www.known.com\r\n"
              "plain.net\r\n"  // already imported from this very file
              "last.info");    // no line end
    ASSERT_EQ(t.db->ImportDomainsFromFile("Temp", ansi), DBR_OK);
    EXPECT_EQ(t.Urls("Temp"), (std::vector<std::string>{"last.info", "plain.net", "www.example.com",
                                                        "www.site.org"}));
    // Each call beeps once at its end, so the count reaches 3 after the three imports.
    EXPECT_EQ(t.frontEnd.beeps.load(), 1);

    const std::string wide = t.dir.file("wide.txt");
    WriteFile(wide, Utf16Le(u"www.b\u00fccher.de\r\nhttp://www.x.org/a\r\nend.com"));
    ASSERT_EQ(t.db->ImportDomainsFromFile("Temp", wide), DBR_OK);
    // The UTF-16 ü is stored as its UTF-8 bytes C3 BC. The literal is split so the hex escape does
    // not swallow the following c.
    EXPECT_EQ(t.db->UrlExists("www.b\xC3\xBC"
                              "cher.de"),
              1);
    EXPECT_EQ(t.db->UrlExists("www.x.org"), 1);
    EXPECT_EQ(t.db->UrlExists("end.com"), 1);

    // A file that cannot be read imports nothing and still ends with the beeps.
    EXPECT_EQ(t.db->ImportDomainsFromFile("Temp", t.dir.file("missing.txt")), DBR_OK);
    EXPECT_EQ(t.frontEnd.beeps.load(), 3);
}

// The file is read in pieces: a line of megabytes costs no more than its piece, and a line that
// can be no domain never reaches a table, whichever piece it ends in.
TEST(ImportDomainsFromFile, LinesThatCanBeNoDomainAreSkippedAndCounted) {
    TestDatabase t;
    const std::string path = t.dir.file("hostile.txt");
    // The length 17 keeps the embedded NUL, where a plain C string would end. 5 << 20 gives
    // 5,242,880 b's, far past the 253-character limit.
    WriteFile(path, "www.good.com\r\n" + ("www." + std::string(300, 'a') + ".com\n") +
                        std::string("www.nul\0byte.com\n", 17) + "www.tab.com\t12\n" +
                        ("www." + std::string(5 << 20, 'b') + ".com\n") + "www.last.org");
    // Set to 99 first, so the check shows the count is written rather than added to.
    std::size_t skipped = 99;
    ASSERT_EQ(t.db->ImportDomainsFromFile("Temp", path, &skipped), DBR_OK);
    // The 300-a line and the multi-megabyte line are skipped for length, and the NUL line and the
    // tab line for control characters.
    EXPECT_EQ(skipped, 4u);
    EXPECT_EQ(t.Urls("Temp"), (std::vector<std::string>{"www.good.com", "www.last.org"}));
    EXPECT_EQ(SkippedLinesText(4),
              "4 lines skipped: longer than 253 characters, or holding a NUL or another control "
              "character");
}

TEST(ImportDomainsFromFile, DatabaseErrorEndsWithOpenFailedAndNoBeep) {
    TestDatabase t;
    const std::string file = t.dir.file("list.txt");
    WriteFile(file, "www.one.com\n");
    // A missing table gives DBR_OPEN_FAILED and no beep, unlike an unreadable file, which returns
    // DBR_OK and still beeps.
    EXPECT_EQ(t.db->ImportDomainsFromFile("NoSuchTable", file), DBR_OPEN_FAILED);
    EXPECT_EQ(t.frontEnd.beeps.load(), 0);
}

TEST(MovesAndDeletes, SelectedRowsMoveWholeAndDeletesTakeOnlyTheSelection) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL, MSN, Notes) VALUES('o''brien.com', 4, 'note')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('stay.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('drop.com')");

    // The quote in o'brien.com must survive the move. The whole row goes, so MSN and Notes arrive
    // in Main and Temp is left with two rows.
    ASSERT_EQ(t.db->MoveSelected("Temp", "Main", {"o'brien.com"}), DBR_OK);
    EXPECT_EQ(t.Urls("Main"), std::vector<std::string>{"o'brien.com"});
    EXPECT_EQ(t.Value("SELECT MSN||' '||Notes FROM Main"), "4 note");
    EXPECT_EQ(t.db->CountRows("Temp"), 2);

    ASSERT_EQ(t.db->DeleteSelected("Temp", {"drop.com"}), DBR_OK);
    EXPECT_EQ(t.Urls("Temp"), std::vector<std::string>{"stay.com"});

    ASSERT_EQ(t.db->MoveSelected("Main", "Temp", {"o'brien.com"}), DBR_OK);  // Return Up
    EXPECT_EQ(t.db->CountRows("Main"), 0);
    // Takes every Temp row, both the one just returned and stay.com, leaving Temp empty.
    ASSERT_EQ(t.db->MoveAllToMain(), DBR_OK);
    EXPECT_EQ(t.Urls("Main"), (std::vector<std::string>{"o'brien.com", "stay.com"}));
    EXPECT_EQ(t.db->CountRows("Temp"), 0);

    EXPECT_EQ(t.db->MoveSelected("Temp", "NoSuchTable", {"x.com"}), DBR_DAO_ERROR);
}

// A row that cannot move ends the move: the rows before it stay moved, it and the rows after it
// stay where they were, and no row is in both tables.
TEST(MovesAndDeletes, AFailingRowStopsTheMoveAndTheRowsBeforeItStayMoved) {
    TestDatabase t;
    for (const char* url : {"a.com", "b.com", "c.com"}) {
        t.Exec(std::string("INSERT INTO [Temp] (URL) VALUES('") + url + "')");
    }
    t.Exec("INSERT INTO [Main] (URL) VALUES('b.com')");
    t.Exec("CREATE UNIQUE INDEX MainOnce ON Main (URL)");  // b.com cannot be copied in twice

    // Rows are moved in the order given: a.com goes, b.com breaks the unique index, and c.com is
    // never tried.
    EXPECT_EQ(t.db->MoveSelected("Temp", "Main", {"a.com", "b.com", "c.com"}), DBR_DAO_ERROR);
    EXPECT_EQ(t.Urls("Main"), (std::vector<std::string>{"a.com", "b.com"}));
    EXPECT_EQ(t.Urls("Temp"), (std::vector<std::string>{"b.com", "c.com"}));
}

TEST(ExportTable, WritesHeaderAndValueTextsWithCrLf) {
    TestDatabase t;
    const std::string csv = t.dir.file("out.csv");
    ASSERT_EQ(t.db->ExportTable("Main", kColumnList16, csv), DBR_OK);
    // An empty table still gets its header line, ended by CR LF like every line.
    EXPECT_EQ(ReadFile(csv), std::string(kColumnList16) + "\r\n");

    t.Exec(
        "INSERT INTO [Main] (URL, Google, ExpiryDate, Monitoring, Notes, SnapNamesReg) "
        "VALUES('www.a.com', 7, '2010-12-01', 1, 'x, y', 1)");
    t.Exec("INSERT INTO [Main] (URL) VALUES('b.com')");
    t.Exec(
        "INSERT INTO [Main] (URL, Notes) VALUES('c.com', 'say \"hi\"' || char(13, 10) || 'bye')");
    WriteFile(csv, "old content that must go");
    // The file already holds text, and with replace set the export overwrites it. Fields are
    // joined by a comma and a space, and unset numbers stay -1 rather than the grid's ?. An empty
    // date or note becomes a single space.
    ASSERT_EQ(t.db->ExportTable("Main", kColumnList16, csv, {.replace = true}), DBR_OK);
    // A value holding a comma, a double quote or a line break is quoted (inner quotes
    // doubled), so that every line keeps its 16 fields.
    EXPECT_EQ(ReadFile(csv),
              std::string(kColumnList16) +
                  "\r\n"
                  "www.a.com, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 01-Dec-2010, Yes, "
                  "\"x, y\"\r\n"
                  "b.com, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  , No,  \r\n"
                  "c.com, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  , No, "
                  "\"say \"\"hi\"\"\r\nbye\"\r\n");

    // An empty column list gives DBR_NO_FIELDS; a path into a folder that does not exist gives
    // DBR_FILE_FAILED.
    EXPECT_EQ(t.db->ExportTable("Main", "", csv), DBR_NO_FIELDS);
    EXPECT_EQ(t.db->ExportTable("Main", kColumnList16, t.dir.file("no/such/folder.csv")),
              DBR_FILE_FAILED);
}

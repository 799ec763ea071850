// The database manager against real SQLite files: opening, the document's file steps, saved
// filters and the engine table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestDatabase.h"
#include "app/InstallFolder.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as binary, so a check can confirm that a failed open left the bytes
// unchanged.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the bytes as given, truncating any earlier content. The temporary stream closes at the
// end of the statement, so the file is complete before the next line runs.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// A new Temp row gets -1, meaning not measured, in every engine column and in Total, RegAvailable
// and SnapNamesReg. Monitoring starts at 0, and ExpiryDate and Notes start as NULL. Engines holds
// ten rows in ID order, without Total, and its Directory flags mark the last three as directories.
TEST(TemplateDatabase, NewRowsStartUnmeasuredAndEnginesAreInEngineOrder) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL) VALUES('www.example.com')");
    EXPECT_EQ(t.Value("SELECT MSN||','||Google||','||AOL||','||Altavista||','||Hotbot||','||"
                      "AllTheWeb||','||Alexa||','||Total||','||Yahoo||','||DMOZ||','||LookSmart"
                      "||','||RegAvailable||','||SnapNamesReg||','||Monitoring FROM Temp"),
              "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0");
    EXPECT_EQ(t.Value("SELECT ExpiryDate FROM Temp"), "NULL");
    EXPECT_EQ(t.Value("SELECT Notes FROM Temp"), "NULL");
    EXPECT_EQ(t.Value("SELECT group_concat(Name, ',') FROM (SELECT Name FROM Engines ORDER BY ID)"),
              "MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Yahoo,DMOZ,LookSmart");
    EXPECT_EQ(t.Value("SELECT group_concat(Directory, '') FROM (SELECT Directory FROM Engines "
                      "ORDER BY ID)"),
              "0000000111");
    // GetEngineTable follows the same ID order, so index 8 is the ninth engine row.
    auto table = t.db->GetEngineTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 10u);
    EXPECT_EQ((*table)[8].Name, "DMOZ");
}

// A text file, a zero-byte file and a missing path all give DBR_OPEN_FAILED and leave nothing
// open. The reads after the loop show that neither file was rewritten and the missing one was not
// created.
TEST(OpenDatabase, FilesThatAreNotDatabasesFailWithoutBeingTouched) {
    TestDatabase t;
    const std::string text = t.dir.file("notes.mdb");
    WriteFile(text, "this is not a database, just some text\n");
    const std::string empty = t.dir.file("empty.mdb");
    WriteFile(empty, "");
    const std::string missing = t.dir.file("missing.mdb");

    for (const std::string& path : {text, empty, missing}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(t.db->OpenDatabase(path), DBR_OPEN_FAILED);
        EXPECT_FALSE(t.db->IsOpen());
        // With nothing open every operation reports that there is nothing to work on.
        EXPECT_EQ(t.db->ExecuteSQL("DELETE FROM [Temp]"), DBR_NOT_OPEN);
        std::vector<GridRow> rows;
        EXPECT_EQ(t.db->FillGrid("Temp", rows), DBR_NOT_OPEN);
        // CountRows returns 0 rather than an error code when nothing is open, so a zero alone does
        // not prove an empty table.
        EXPECT_EQ(t.db->CountRows("Temp"), 0);
        std::string query;
        int directory = 0, xstart = 0, xstep = 0;
        std::string site, next;
        EXPECT_EQ(t.db->GetEngineQuery("MSN", directory, site, query, next, xstart, xstep),
                  DBR_NOT_OPEN);
    }
    EXPECT_EQ(ReadFile(text), "this is not a database, just some text\n");
    EXPECT_EQ(ReadFile(empty), "");
    EXPECT_FALSE(fs::exists(missing));
}

// PushStrStack queues a command and FlushStrStack applies the queue. Opening Other.mdb in between
// discards the queue, so the flush succeeds and adds nothing to the new file's Temp.
TEST(OpenDatabase, OpeningAnotherFileDropsCommandsQueuedForThePreviousOne) {
    TestDatabase t;
    t.db->PushStrStack("Awww.queued.com");
    const std::string other = t.MakeDatabaseFile("Other.mdb");
    EXPECT_EQ(t.db->OpenDatabase(other), DBR_OK);
    EXPECT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), 0);
}

// An empty query for the first engine makes OpenDatabase return DBR_NOT_FOUND. Even so, the file
// stays open with all ten engines loaded, so this result does not mean the open failed.
TEST(OpenDatabase, EnginesTableWithEmptyFirstQueryLoadsButReportsNotFound) {
    TestDatabase t;
    t.Exec("UPDATE [Engines] SET Query='' WHERE Name='MSN'");
    EXPECT_EQ(t.db->OpenDatabase(t.path), DBR_NOT_FOUND);
    EXPECT_TRUE(t.db->IsOpen());
    ASSERT_TRUE(t.db->GetEngineTable());
    EXPECT_EQ(t.db->GetEngineTable()->size(), 10u);
}

TEST(DocumentFiles, NewReplacesUntitledEvenWhenItIsTheOpenFile) {
    TestDatabase t;
    fs::create_directories(t.dir.file("DB"));
    const std::string templ = t.dir.file("Vexmoor.md");
    fs::copy_file(KESTROVA_TEMPLATE_DB, templ);
    const std::string untitled = t.dir.file("DB/Untitled.mdb");

    // NewFromTemplate copies the template to the target path and opens the copy.
    ASSERT_EQ(t.db->NewFromTemplate(templ, untitled), DBR_OK);
    t.Exec("INSERT INTO [Main] (URL) VALUES('kept-until-new.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('temp.com')");
    // A second New while Untitled.mdb itself is open: a fresh, empty database again.
    ASSERT_EQ(t.db->NewFromTemplate(templ, untitled), DBR_OK);
    // The paths are compared with fs::equivalent rather than string equality, since the stored
    // path may be spelled differently from the one passed in.
    EXPECT_TRUE(fs::equivalent(t.db->DatabasePath(), untitled));
    EXPECT_EQ(t.db->CountRows("Main"), 0);
    EXPECT_EQ(t.db->CountRows("Temp"), 0);
    t.Exec("INSERT INTO [Main] (URL) VALUES('new.com')");
    EXPECT_EQ(t.db->CountRows("Main"), 1);
}

// With no template file, New fails before changing anything. The old file stays open with its Temp
// row, and no Untitled.mdb is created.
TEST(DocumentFiles, NewWithoutTemplateChangesNothing) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL) VALUES('stays.com')");
    EXPECT_EQ(t.db->NewFromTemplate(t.dir.file("no-template.md"), t.dir.file("Untitled.mdb")),
              DBR_OPEN_FAILED);
    EXPECT_EQ(t.db->DatabasePath(), t.path);
    EXPECT_EQ(t.db->CountRows("Temp"), 1);
    EXPECT_FALSE(fs::exists(t.dir.file("Untitled.mdb")));
}

// SaveDatabaseAs copies the open file to the new path and switches to the copy. The apostrophe in
// a URL survives the copy. No files with the -wal.new or .new suffixes are left beside the copy.
TEST(DocumentFiles, SaveAsCopiesTheOpenDatabaseAndWorksOnTheCopy) {
    TestDatabase t;
    const std::string opened = t.MakeDatabaseFile("Opened.mdb");
    ASSERT_EQ(t.db->OpenDocumentFile(opened), DBR_OK);
    t.Exec("INSERT INTO [Main] (URL) VALUES('o''brien.com')");
    t.Exec("INSERT INTO [Temp] (URL) VALUES('working.com')");

    const std::string copy = t.dir.file("Saved.mdb");
    ASSERT_EQ(t.db->SaveDatabaseAs(copy), DBR_OK);
    EXPECT_EQ(t.db->DatabasePath(), copy);
    EXPECT_EQ(t.Urls("Main"), std::vector<std::string>{"o'brien.com"});
    // The rows under evaluation go on in the copy; the file left keeps no Temp.
    EXPECT_EQ(t.Urls("Temp"), std::vector<std::string>{"working.com"});
    EXPECT_FALSE(fs::exists(copy + "-wal.new"));
    EXPECT_FALSE(fs::exists(copy + ".new"));

    // The copy is a whole database on its own, readable without any write-ahead log.
    t.db->CloseDocument();
    fs::remove(copy + "-wal");
    fs::remove(copy + "-shm");
    CDomainDatabase other(nullptr);
    ASSERT_EQ(other.OpenDatabase(copy), DBR_OK);
    EXPECT_EQ(other.CountRows("Main"), 1);
    ASSERT_EQ(other.OpenDatabase(opened), DBR_OK);
    EXPECT_EQ(other.CountRows("Temp"), 0);
}

// OpenDatabase on a bad file closes what was open. OpenDocumentFile is different: when the new
// file fails, the current database stays open at the same path with its Temp rows.
TEST(DocumentFiles, OpeningAFileThatIsNoDatabaseKeepsTheOpenOne) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL) VALUES('kept.com')");
    const std::string text = t.dir.file("notes.mdb");
    WriteFile(text, "not a database\n");
    for (const std::string& path : {text, t.dir.file("missing.mdb")}) {
        EXPECT_EQ(t.db->OpenDocumentFile(path), DBR_OPEN_FAILED);
        EXPECT_TRUE(t.db->IsOpen());
        EXPECT_EQ(t.db->DatabasePath(), t.path);
        EXPECT_EQ(t.Urls("Temp"), std::vector<std::string>{"kept.com"});
    }
}

// Total counts a measured 0 as 0, and two.com sums 2 and 3 to 5. A row whose only value is in
// Yahoo still has Total -1.
TEST(Totals, TotalSumsTheMeasuredCountsAndOldTotalsArePutRightOnOpen) {
    TestDatabase t;
    t.Exec(
        "INSERT INTO [Temp] (URL) VALUES('msn-only.com'), ('none.com'), ('zero.com'), "
        "('two.com')");
    // After a pass where only MSN answered.
    for (const char* command :
         {"PSET MSN=5 WHERE URL='msn-only.com'", "PSET MSN=0 WHERE URL='zero.com'",
          "PSET MSN=2, Alexa=3 WHERE URL='two.com'", "PSET Yahoo=1 WHERE URL='none.com'"}) {
        // The PSET commands are only queued here; the flush below applies all four.
        t.db->PushStrStack(command);
    }
    ASSERT_EQ(t.db->FlushStrStack(), DBR_OK);
    EXPECT_EQ(t.Value("SELECT group_concat(URL || '=' || Total, ' ') FROM "
                      "(SELECT URL, Total FROM Temp ORDER BY URL)"),
              "msn-only.com=5 none.com=-1 two.com=5 zero.com=0");

    // Rows an earlier version summed with the -1 of each unmeasured engine are put right when
    // the file is opened; a Total that no rule wrote stays.
    t.Exec("UPDATE [Temp] SET Total=-1 WHERE URL='msn-only.com'");  // 5 - 6
    t.Exec("UPDATE [Temp] SET Total=99 WHERE URL='two.com'");
    // The same pattern appears in Main: Google's 4 plus six unmeasured engines at -1 each gives
    // -2, and reopening the file turns it back into 4.
    t.Exec("INSERT INTO [Main] (URL, Google, Total) VALUES ('old.com', 4, -2)");
    ASSERT_EQ(t.db->OpenDatabase(t.path), DBR_OK);
    EXPECT_EQ(t.Value("SELECT Total FROM Temp WHERE URL='msn-only.com'"), "5");
    EXPECT_EQ(t.Value("SELECT Total FROM Temp WHERE URL='two.com'"), "99");
    EXPECT_EQ(t.Value("SELECT Total FROM Main WHERE URL='old.com'"), "4");
    EXPECT_EQ(t.Value("SELECT Total FROM Temp WHERE URL='none.com'"), "-1");
    // TakeFlushCounts is read after the reopen and reports changed and added rows separately.
    const CDomainDatabase::FlushCounts counts = t.db->TakeFlushCounts();
    EXPECT_EQ(counts.changed, 4);
    EXPECT_EQ(counts.added, 0);
}

// Moving to another file and back empties the Temp of the file that was left, while its Main keeps
// its row. CloseDocument does the same, as the reopen with OpenDatabase shows.
TEST(DocumentFiles, OpenAndCloseEmptyTempOfTheDatabaseLeft) {
    TestDatabase t;
    t.Exec("INSERT INTO [Temp] (URL) VALUES('a.com')");
    t.Exec("INSERT INTO [Main] (URL) VALUES('m.com')");
    const std::string other = t.MakeDatabaseFile("Other.mdb");
    ASSERT_EQ(t.db->OpenDocumentFile(other), DBR_OK);
    ASSERT_EQ(t.db->OpenDocumentFile(t.path), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), 0);
    EXPECT_EQ(t.db->CountRows("Main"), 1);
    t.Exec("INSERT INTO [Temp] (URL) VALUES('b.com')");
    t.db->CloseDocument();
    EXPECT_FALSE(t.db->IsOpen());
    ASSERT_EQ(t.db->OpenDatabase(t.path), DBR_OK);
    EXPECT_EQ(t.db->CountRows("Temp"), 0);
}

// Listed and RemoveStatus are bit sums, and 4+256 and 1+128 come back as 260 and 129. A save whose
// name matches an existing one in any letter case replaces the whole filter rather than merging
// fields. The stored name keeps the first spelling, as the final name list shows.
TEST(SavedFilters, SaveUpdatesByNameAndKeepsApostrophes) {
    TestDatabase t;
    StFilter first;
    first.Zone = "com,";
    first.Listed = 4 + 256;
    first.RemoveStatus = 1 + 128;
    first.RemoveStartDigit = 1;
    first.RemoveContain = "o'brien";
    first.ExpireMoreThan = 30;
    first.KeepInWebGraph = 1;
    first.RankBetterThan = 5000;
    ASSERT_EQ(t.db->SaveFilter("My 'best' filter", first), DBR_OK);

    StFilter second;
    second.Zone = "com.au,";
    second.RemoveNotEnd = "x";
    second.RemoveNotStartDigit = 1;
    second.EliminateRegistered = 1;
    ASSERT_EQ(t.db->SaveFilter("my 'BEST' filter", second), DBR_OK);  // same name, any case
    ASSERT_EQ(t.db->SaveFilter("other", first), DBR_OK);

    std::vector<std::string> names;
    ASSERT_EQ(t.db->FillFilterNames(names), DBR_OK);
    EXPECT_EQ(names.size(), 2u);

    // Fields the second filter left unset come back as zero, even though the first save had set
    // them.
    auto loaded = t.db->LoadFilter("My 'best' filter");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Zone, "com.au,");
    EXPECT_EQ(loaded->RemoveNotEnd, "x");
    EXPECT_EQ(loaded->RemoveNotStartDigit, 1);
    EXPECT_EQ(loaded->RemoveStartDigit, 0);
    EXPECT_EQ(loaded->EliminateRegistered, 1);
    EXPECT_EQ(loaded->Listed, 0);
    // Saved again without web-graph rules, it has none left.
    EXPECT_EQ(loaded->KeepInWebGraph, 0);
    EXPECT_EQ(loaded->RankBetterThan, 0);

    auto other = t.db->LoadFilter("other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Listed, 260);
    EXPECT_EQ(other->RemoveStatus, 129);
    EXPECT_EQ(other->RemoveContain, "o'brien");
    EXPECT_EQ(other->ExpireMoreThan, 30);
    EXPECT_EQ(other->KeepInWebGraph, 1);
    EXPECT_EQ(other->RankBetterThan, 5000);

    EXPECT_FALSE(t.db->LoadFilter("nobody saved this"));

    // Deleted by its name in any case, with its web-graph rules; a name saved by nobody is
    // "not found" and deletes nothing.
    ASSERT_EQ(t.db->DeleteFilter("OTHER"), DBR_OK);
    EXPECT_FALSE(t.db->LoadFilter("other"));
    EXPECT_EQ(t.Value("SELECT COUNT(*) FROM FilterSignalRules"), "0");
    EXPECT_EQ(t.db->DeleteFilter("other"), DBR_NOT_FOUND);
    EXPECT_EQ(t.db->DeleteFilter("nobody saved this"), DBR_NOT_FOUND);
    names.clear();
    ASSERT_EQ(t.db->FillFilterNames(names), DBR_OK);
    EXPECT_EQ(names, std::vector<std::string>{"My 'best' filter"});
}

// A Filters row with no web-graph rules still loads, with KeepInWebGraph and RankBetterThan at
// zero.
TEST(SavedFilters, AFileWithoutTheSignalRulesTableLoadsItsFilters) {
    // A filter written by an earlier version: Filters only, no table of web-graph rules.
    TestDatabase t;
    t.Exec("INSERT INTO [Filters] (Name, Zone, ExpireMoreThan) VALUES('old', 'net,', 7)");
    auto loaded = t.db->LoadFilter("old");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Zone, "net,");
    EXPECT_EQ(loaded->ExpireMoreThan, 7);
    EXPECT_EQ(loaded->KeepInWebGraph, 0);
    EXPECT_EQ(loaded->RankBetterThan, 0);
}

// Alexa's query templates are cleared so its lookups report not found. For a directory engine,
// GetLinkToQuery returns QueryListed and ListedSearchFor in place of QueryLinkTo and SearchFor,
// with num and pos zeroed. For a search engine, it returns QueryLinkTo, SearchForNum and
// LinkToResPos. LoadEngines must run after the UPDATEs so the lookups see them.
TEST(EngineTable, LookUpsFollowTheEngineKind) {
    TestDatabase t;
    t.Exec("UPDATE [Engines] SET Query='', QueryListed='' WHERE Name='Alexa'");
    t.Exec(
        "UPDATE [Engines] SET QueryListed='http://dir/?q=!K', ListedSearchFor='!none', "
        "QueryLinkTo='http://dir/links?q=!K', SearchFor='ignored' WHERE Name='DMOZ'");
    t.Exec(
        "UPDATE [Engines] SET QueryLinkTo='http://g/?q=!K', SearchFor='of about', "
        "SearchForNum=2, LinkToResPos=-3 WHERE Name='Google'");
    ASSERT_EQ(t.db->LoadEngines(), DBR_OK);

    int directory = -1, num = -1, pos = -1;
    std::string query, searchFor;
    ASSERT_EQ(t.db->GetLinkToQuery("DMOZ", directory, query, searchFor, num, pos), DBR_OK);
    EXPECT_EQ(directory, 1);
    EXPECT_EQ(query, "http://dir/?q=!K");  // a directory answers with its listing query
    EXPECT_EQ(searchFor, "!none");
    EXPECT_EQ(num, 0);
    EXPECT_EQ(pos, 0);
    ASSERT_EQ(t.db->GetLinkToQuery("Google", directory, query, searchFor, num, pos), DBR_OK);
    EXPECT_EQ(directory, 0);
    EXPECT_EQ(query, "http://g/?q=!K");
    EXPECT_EQ(num, 2);
    EXPECT_EQ(pos, -3);

    // Names compare exactly; an unknown or empty template gives "not found" with the query
    // cleared.
    EXPECT_EQ(t.db->GetLinkToQuery("google", directory, query, searchFor, num, pos), DBR_NOT_FOUND);
    EXPECT_EQ(query, "");
    std::string listed, listedFor;
    EXPECT_EQ(t.db->GetListedQuery("Alexa", directory, listed, listedFor), DBR_NOT_FOUND);
    std::string site, next;
    int xstart = 0, xstep = 0;
    EXPECT_EQ(t.db->GetEngineQuery("Alexa", directory, site, query, next, xstart, xstep),
              DBR_NOT_FOUND);
    EXPECT_EQ(t.db->GetEngineQuery("MSN", directory, site, query, next, xstart, xstep), DBR_OK);
    EXPECT_EQ(site, "bing.com");
}

// heldByJob keeps its old values after SaveEngine, which shows that SaveEngine installs a new
// table rather than editing the one already handed out.
TEST(EngineTable, SaveEngineStoresApostrophesAndRunningJobsKeepTheirTable) {
    TestDatabase t;
    const EngineTable heldByJob = t.db->GetEngineTable();
    ASSERT_TRUE(heldByJob);
    const std::string before = (*heldByJob)[1].Query;

    // The engine from GetEngine comes back with Name and SearchFor empty, so Name is set again
    // before saving.
    auto engine = t.db->GetEngine("Google");
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->Name.empty());
    EXPECT_TRUE(engine->SearchFor.empty());
    engine->Name = "Google";
    engine->Query = "http://example.test/?q=!K&note='quoted'";
    engine->Xstart = 7;
    ASSERT_EQ(t.db->SaveEngine(engine.get()), DBR_OK);

    EXPECT_EQ((*heldByJob)[1].Query, before);  // the job's copy is untouched
    const EngineTable now = t.db->GetEngineTable();
    EXPECT_EQ((*now)[1].Query, "http://example.test/?q=!K&note='quoted'");
    EXPECT_EQ((*now)[1].Xstart, 7);
    // SearchFor was empty in the saved object, yet the stored column is unchanged.
    EXPECT_EQ(t.Value("SELECT SearchFor FROM Engines WHERE Name='Google'"), "id=\"result-stats\"");
    // A null engine gives DBR_NOT_OPEN even though a database is open.
    EXPECT_EQ(t.db->SaveEngine(nullptr), DBR_NOT_OPEN);
}

TEST(EngineTable, SearchCommandsOpenTheLinkQueriesOfMeasuredEnginesOnly) {
    TestDatabase t;
    t.Exec("UPDATE [Engines] SET QueryLinkTo='http://d/?q=!K' WHERE Name='DMOZ'");
    t.Exec("UPDATE [Engines] SET QueryLinkTo='http://g/?q=!K' WHERE Name='Google'");
    t.Exec("UPDATE [Engines] SET QueryLinkTo='' WHERE Name='MSN'");
    ASSERT_EQ(t.db->LoadEngines(), DBR_OK);
    t.Exec("INSERT INTO [Main] (URL, MSN, Google, DMOZ) VALUES('www.example.com', 3, 0, 1)");

    std::vector<std::string> urls;
    ASSERT_EQ(t.db->BuildSearchCommands("Main", urls, "www.example.com"), DBR_OK);
    EXPECT_EQ(urls,
              (std::vector<std::string>{"http://g/?q=www.example.com", "http://d/?q=example.com"}));
    ASSERT_EQ(t.db->BuildSearchCommands("Temp", urls, "www.example.com"), DBR_OK);
    EXPECT_TRUE(urls.empty());
}

// PrepareInstallFolder lays out a new folder whose DB/Vexmoor.mdb opens with DBR_OK and has an
// empty Temp.
TEST(InstallFolderLayout, PreparedFolderHoldsAWorkingDatabase) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(PrepareInstallFolder(dir.path(), error)) << error;
    CDomainDatabase db(nullptr);
    EXPECT_EQ(db.OpenDatabase(dir.file("DB/Vexmoor.mdb")), DBR_OK);
    EXPECT_EQ(db.CountRows("Temp"), 0);
}

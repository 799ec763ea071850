// The CSV export as a file: the fields a spreadsheet would run, the two layouts, and the file
// written whole or not at all without ever replacing a database.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FileText.h"
#include "TestDatabase.h"
#include "db/ColumnCatalogue.h"
#include "db/CsvText.h"
#include "db/DbResult.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Rows whose cells a spreadsheet would run or a CSV reader would split, and the cells a reader
// must find in the export (the header, then 16 cells a row).
void InsertHostileRows(TestDatabase& t) {
    t.Exec(
        "INSERT INTO [Temp] (URL, MSN, Notes) VALUES('=cmd|'' /C calc''!A0', 7, "
        "'x, \"y\"' || char(13, 10) || 'z')");
    t.Exec("INSERT INTO [Temp] (URL, Notes) VALUES('@plain.com', ' lead and trail ')");
    t.Exec("INSERT INTO [Temp] (URL, Notes) VALUES('b.com', '+SUM(A1:A9)')");
}

std::vector<std::vector<std::string>> HostileCells() {
    auto row = [](std::string url, std::string msn, std::string notes) {
        std::vector<std::string> cells{std::move(url), std::move(msn)};
        cells.insert(cells.end(), 11, "-1");
        cells.insert(cells.end(), {" ", "No", std::move(notes)});
        return cells;
    };
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header;
    for (int c = 0; c < 16; ++c) {
        header.emplace_back(ColumnName(c));
    }
    rows.push_back(header);
    rows.push_back(row("'=cmd|' /C calc'!A0", "7", "x, \"y\"\r\nz"));
    rows.push_back(row("'@plain.com", "-1", " lead and trail "));
    rows.push_back(row("b.com", "-1", "'+SUM(A1:A9)"));
    return rows;
}

// The cells of a CSV file as Python's csv module reads them.
std::vector<std::vector<std::string>> PythonCsvCells(const TempDir& dir, const std::string& csv) {
    const std::string script = dir.file("read.py");
    WriteText(script,
              "import csv, json, sys\n"
              "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
              "    json.dump(list(csv.reader(f)), sys.stdout)\n");
    const std::string cells = dir.file("cells.json");
    if (std::system(("python3 " + script + " " + csv + " > " + cells).c_str()) != 0) {
        ADD_FAILURE() << "python3 could not read " << csv;
        return {};
    }
    return nlohmann::json::parse(ReadFile(cells)).get<std::vector<std::vector<std::string>>>();
}

}  // namespace

TEST(CsvExportText, FormulaStartsGetAQuoteAndEachFormatQuotesItsOwnWay) {
    struct Case {
        std::string value;
        std::string classic;
        std::string rfc4180;
    };
    const std::vector<Case> cases{
        {"plain.com", "plain.com", "plain.com"},
        {"=1+1", "'=1+1", "'=1+1"},
        {"+cmd", "'+cmd", "'+cmd"},
        {"-1 note", "'-1 note", "'-1 note"},
        {"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx", "'\tx"},
        {"\rx", "\"'\rx\"", "\"'\rx\""},
        {"=HYPERLINK(\"h\")", "\"'=HYPERLINK(\"\"h\"\")\"", "\"'=HYPERLINK(\"\"h\"\")\""},
        // Numbers as the value texts write them stay numbers.
        {"-1", "-1", "-1"},
        {"+3", "+3", "+3"},
        {"-1.500000e+05", "-1.500000e+05", "-1.500000e+05"},
        {"-", "'-", "'-"},
        {"-1-1", "'-1-1", "'-1-1"},
        // The classic layout quotes only what would split a field; RFC 4180 also keeps blanks
        // at either end that readers trim.
        {"a, b", "\"a, b\"", "\"a, b\""},
        {" ", " ", "\" \""},
        {"it's", "it's", "it's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string classic;
        AppendExportRow(classic, {c.value, "x"}, CsvFormat::kClassic);
        EXPECT_EQ(classic, c.classic + ", x\r\n");
        std::string rfc;
        AppendExportRow(rfc, {c.value, "x"}, CsvFormat::kRfc4180);
        EXPECT_EQ(rfc, c.rfc4180 + ",x\r\n");
    }
}

class TableExportTest : public ::testing::Test {
  protected:
    void SetUp() override { InsertHostileRows(t); }

    TestDatabase t;
};

TEST_F(TableExportTest, ADatabaseIsNeverTheTargetWhateverItsName) {
    const std::string hardLink = t.dir.file("hard.csv");
    const std::string symLink = t.dir.file("soft.csv");
    ASSERT_EQ(::link(t.path.c_str(), hardLink.c_str()), 0);
    ASSERT_EQ(::symlink(t.path.c_str(), symLink.c_str()), 0);
    const std::string other = t.MakeDatabaseFile("other.mdb");
    const std::string otherBytes = ReadFile(other);
    for (const std::string& target :
         {t.path, hardLink, symLink, t.path + "-wal", t.path + "-journal", other}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(t.db->ExportTable("Temp", target, {}, {.replace = true}), DBR_TARGET_IS_DATABASE);
        EXPECT_EQ(t.db->ExportTable("Temp", kColumnList16, target, {.replace = true}),
                  DBR_TARGET_IS_DATABASE);
    }
    EXPECT_EQ(ReadFile(other), otherBytes);
    EXPECT_TRUE(fs::is_symlink(symLink));
    EXPECT_FALSE(fs::exists(t.path + "-journal"));
    EXPECT_EQ(t.db->CountRows("Temp"), 3);
    EXPECT_EQ(t.Number("SELECT COUNT(*) FROM Temp"), 3);  // on disk, through another connection
}

TEST_F(TableExportTest, AnExistingFileIsReplacedOnlyWhenAskedAndOnlyByAWholeExport) {
    const std::string csv = t.dir.file("out.csv");
    WriteText(csv, "the user's old file");
    const std::vector<std::string> before = FolderEntries(t.dir.path());

    EXPECT_EQ(t.db->ExportTable("Temp", csv), DBR_TARGET_EXISTS);
    EXPECT_EQ(t.db->ExportTable("Temp", kColumnList16, csv), DBR_TARGET_EXISTS);
    // A table that cannot be read: nothing of the export reaches the file.
    EXPECT_EQ(t.db->ExportTable("NoSuchTable", csv, {}, {.replace = true}), DBR_NOT_FOUND);
    EXPECT_EQ(t.db->ExportTable("NoSuchTable", kColumnList16, csv, {.replace = true}),
              DBR_NOT_FOUND);
    EXPECT_EQ(ReadFile(csv), "the user's old file");
    EXPECT_EQ(FolderEntries(t.dir.path()), before);  // no staging file left behind

    ASSERT_EQ(t.db->ExportTable("Temp", csv, {}, {.replace = true}), DBR_OK);
    EXPECT_EQ(ReadFile(csv).rfind(std::string(kColumnList16) + "\r\n", 0), 0u);
    EXPECT_EQ(FolderEntries(t.dir.path()), before);
    // A new file needs no permission; a folder is no file to write.
    EXPECT_EQ(t.db->ExportTable("Temp", t.dir.file("new.csv")), DBR_OK);
    fs::create_directory(t.dir.file("folder.csv"));
    EXPECT_EQ(t.db->ExportTable("Temp", t.dir.file("folder.csv"), {}, {.replace = true}),
              DBR_FILE_FAILED);
}

TEST_F(TableExportTest, CsvReadersFindEveryCellAsWritten) {
    if (!Have("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string csv = t.dir.file("rfc.csv");
    ASSERT_EQ(t.db->ExportTable("Temp", csv, {}, {.format = CsvFormat::kRfc4180}), DBR_OK);
    EXPECT_EQ(PythonCsvCells(t.dir, csv), HostileCells());
}

// LibreOffice reads the file as a spreadsheet and writes its cells back as CSV: every cell comes
// back as the text written, none is run as a formula. Skipped where LibreOffice is not
// installed.
TEST_F(TableExportTest, ASpreadsheetRunsNoCell) {
    if (!Have("soffice") || !Have("python3")) {
        GTEST_SKIP() << "soffice (LibreOffice) or python3 is not installed";
    }
    const std::string csv = t.dir.file("sheet.csv");
    ASSERT_EQ(t.db->ExportTable("Temp", csv, {}, {.format = CsvFormat::kRfc4180}), DBR_OK);
    const std::string out = t.dir.file("out");
    const std::string convert = "HOME=" + t.dir.path() +
                                " soffice --headless --infilter=CSV:44,34,76,1 --convert-to "
                                "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true' "
                                "--outdir " +
                                out + " " + csv + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const auto read = PythonCsvCells(t.dir, out + "/sheet.csv");
    const std::vector<std::vector<std::string>> written = HostileCells();
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t r = 0; r < read.size(); ++r) {
        ASSERT_EQ(read[r].size(), written[r].size()) << "line " << r;
        for (std::size_t c = 0; c < read[r].size(); ++c) {
            // The sheet may take the leading "'" as its own mark of a text cell; either way the
            // cell holds the text, not what a formula would have made of it.
            EXPECT_TRUE(read[r][c] == written[r][c] || "'" + read[r][c] == written[r][c])
                << "line " << r << ", cell " << c << ": " << read[r][c];
        }
    }
}

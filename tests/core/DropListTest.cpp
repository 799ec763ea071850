/*
 * Checks ParseDropList, which turns a drop list's bytes into rows of a normalised name and a drop
 * date. With DropFormat::Auto it finds the format from the bytes and the file name, covering
 * compressed, JSON, CSV and plain lists. The result carries the format, a source label, the rows,
 * a skipped count and an error text. The name and date normalisers and the CSV splitter are also
 * checked on their own.
 */
#include "jobs/DropListFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"

namespace {

// Builds the path from KESTROVA_SOURCE_DIR, so the fixtures are found whatever the working
// directory.
std::string Fixture(const std::string& name) {
    return ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/drops/" + name);
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// Keeps only each row's name and drop date, so that cases compare as plain pairs.
Rows RowsOf(const DropList& list) {
    Rows rows;
    for (const DropRow& row : list.rows) {
        rows.emplace_back(row.name, row.dropDate);
    }
    return rows;
}

TEST(DropListFormat, PublishedListsAreRecognisedAndRead) {
    struct Case {
        const char* file;
        DropFormat format;
        std::string source;
        std::size_t rows;
        std::size_t skipped;
        Rows firstRows;
    };
    // Registry formats get a short source name, and CSV-like lists get csv: followed by the file
    // name. Unicode and xn-- names pass through unchanged, and a row without a usable date keeps
    // an empty date.
    const Case cases[] = {
        {"nask-deleted_domains.txt",
         DropFormat::Nask,
         "nask",
         24,
         0,
         {{"2009.pl", "2022-07-05"}, {"20epodreczniki.pl", "2022-07-05"}}},
        {"nominet-droplist.csv.gz",
         DropFormat::Nominet,
         "nominet",
         4,
         2,
         {{"lapsed-bakery.co.uk", "2026-12-14"},
          {"oldgarage.uk", "2026-12-14"},
          {"quoted-name.org.uk", "2026-12-14"},
          {"late-date.me.uk", ""}}},
        {"iis-release.json",
         DropFormat::Iis,
         "iis",
         3,
         2,
         {{"kaffestugan.se", "2026-12-14"},
          {"tr\u00e4dg\u00e5rdsm\u00e4stare.se", "2026-12-14"},
          {"xn--brsgrd-fxa9a.nu", "2026-12-15"}}},
        {"dropcatch-dropping.csv",
         DropFormat::DropCatch,
         "csv:dropcatch-dropping.csv",
         3,
         1,
         {{"werkstatthilfe.com", "2026-12-16"},
          {"quietharbor.net", "2026-12-16"},
          {"tiny-tools.cc", ""}}},
        {"listing-export.csv",
         DropFormat::Csv,
         "csv:listing-export.csv",
         2,
         1,
         {{"vintage-maps.com", ""}, {"old-harbour-inn.net", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.empty());
        const DropList list = ParseDropList(bytes, DropFormat::Auto, c.file);
        EXPECT_EQ(list.error, "");
        EXPECT_EQ(list.format, c.format);
        EXPECT_EQ(list.source, c.source);
        EXPECT_EQ(list.rows.size(), c.rows);
        EXPECT_EQ(list.skipped, c.skipped);
        const Rows rows = RowsOf(list);
        // The ASSERT_GE keeps the slice below within the rows read, since only the leading rows
        // are compared.
        ASSERT_GE(rows.size(), c.firstRows.size());
        EXPECT_EQ(Rows(rows.begin(), rows.begin() + c.firstRows.size()), c.firstRows);
    }
}

TEST(DropListFormat, PlainListsAndNamedFormats) {
    // A plain list in UTF-16 with URLs, comments and junk.
    std::string utf16 = "\xFF\xFE";
    // A zero byte after each ASCII character gives UTF-16 little-endian behind the FF FE mark. The
    // URL is lowercased and cut to its host, and bar.org loses its final dot. Of the two lines
    // giving no row, only one counts as skipped.
    for (const char c : std::string("http://Example.COM/page\r\n# note\r\nfoo\r\nbar.org.\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const DropList plain = ParseDropList(utf16, DropFormat::Auto, "names.txt");
    EXPECT_EQ(plain.format, DropFormat::List);
    EXPECT_EQ(plain.source, "csv:names.txt");
    EXPECT_EQ(RowsOf(plain), (Rows{{"example.com", ""}, {"bar.org", ""}}));
    EXPECT_EQ(plain.skipped, 1u);

    // A format named by the user wins over what the content looks like.
    const DropList forced = ParseDropList("domain\na.com\n", DropFormat::List, "x.txt");
    EXPECT_EQ(RowsOf(forced), (Rows{{"a.com", ""}}));
    EXPECT_EQ(forced.skipped, 1u);

    const DropList noColumn = ParseDropList("a,b\n1,2\n", DropFormat::Csv, "x.csv");
    EXPECT_NE(noColumn.error, "");

    // The data starts like a gzip stream but cannot be inflated, which yields an error and no
    // rows.
    const DropList brokenGzip = ParseDropList("\x1F\x8B\x08\x00junk", DropFormat::Auto, "x.gz");
    EXPECT_NE(brokenGzip.error, "");
    EXPECT_TRUE(brokenGzip.rows.empty());

    const DropList brokenJson = ParseDropList("[{\"name\": ", DropFormat::Auto, "x.json");
    EXPECT_NE(brokenJson.error, "");

    EXPECT_EQ(DropFormatFromName("DropCatch"), DropFormat::DropCatch);
    EXPECT_EQ(DropFormatFromName("xml"), std::nullopt);
    EXPECT_EQ(DropFormatName(DropFormat::Iis), "iis");
}

TEST(DropListFormat, NamesAndDates) {
    // Names are trimmed, lowercased and lose a final dot. A single label, an empty label, a
    // leading hyphen, an underscore or an inner space is refused.
    const std::pair<const char*, std::optional<std::string>> names[] = {
        {" Example.COM. ", "example.com"},
        {"b\u00FCcher.de", "b\u00FCcher.de"},
        {"localhost", std::nullopt},
        {"a..com", std::nullopt},
        {"-a.com", std::nullopt},
        {"a_b.com", std::nullopt},
        {"a b.com", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : names) {
        EXPECT_EQ(NormaliseDropName(text), expected) << text;
    }
    // A label holds at most 63 characters: 64 a's are refused and 63 are accepted.
    EXPECT_EQ(NormaliseDropName(std::string(64, 'a') + ".com"), std::nullopt);
    EXPECT_EQ(NormaliseDropName(std::string(63, 'a') + ".com"), std::string(63, 'a') + ".com");

    // Dates come out as YYYY-MM-DD. A time part is dropped, 03/10/2026 is read day first, and
    // impossible days such as 2026-02-29 give the empty string, as do the eight-digit form and an
    // extra digit.
    const std::pair<const char*, const char*> dates[] = {
        {"2026-10-03", "2026-10-03"},
        {"2026-10-03T04:00:00Z", "2026-10-03"},
        {"2026/10/03", "2026-10-03"},
        {"03/10/2026 09:30", "2026-10-03"},
        {"3.10.2026", "2026-10-03"},
        {"2024-02-29", "2024-02-29"},
        {"2026-02-29", ""},
        {"2026-13-01", ""},
        {"20261003", ""},
        {"2026-10-031", ""},
        {"not-a-date", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : dates) {
        EXPECT_EQ(NormaliseDropDate(text), expected) << text;
    }
}

TEST(DropListFormat, CsvLines) {
    using Fields = std::vector<std::string>;
    // Quotes protect the delimiter and a doubled quote stands for one. An empty line is one empty
    // field, and an unclosed quote gives nullopt.
    EXPECT_EQ(SplitCsvLine("a,\"b,c\",,\"d\"\"e\"", ','), (Fields{"a", "b,c", "", "d\"e"}));
    EXPECT_EQ(SplitCsvLine("a;b", ';'), (Fields{"a", "b"}));
    EXPECT_EQ(SplitCsvLine("", ','), (Fields{""}));
    EXPECT_EQ(SplitCsvLine("\"open,a", ','), std::nullopt);
}

}  // namespace

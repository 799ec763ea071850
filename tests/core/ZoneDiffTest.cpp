/*
 * Tests the zone-file line parsing and ZoneDiff::Run, which reads an older and a newer zone file
 * of one TLD and reports which registrable names left and which arrived. The helpers find
 * fixtures, inflate gzip text, and write plain or gzip files into a temporary folder. The main
 * test checks that Run gives the same result whatever the compression, line ends, number of gzip
 * members or line order of its inputs. The last test covers a missing, truncated, mixed-TLD, empty
 * or stopped input.
 */
#include "jobs/ZoneDiff.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "jobs/GzipData.h"
#include "jobs/ZoneLine.h"

namespace {

std::string FixturePath(const std::string& name) {
    // The fixture folder is built from the KESTROVA_SOURCE_DIR macro, so the test does not depend
    // on its working folder.
    return std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/drops/" + name;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Empty lines are skipped, so a final newline adds no entry.
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string Inflated(const std::string& path) {
    // Inflating is capped at 1 << 30 bytes, and a failure yields an empty string, which the
    // fixture test rejects with its non-empty check.
    return GunzipData(ReadFile(path), std::size_t{1} << 30).value_or("");
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void WriteGzip(const std::string& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb");
    // gzwrite takes its byte count as unsigned, hence the cast.
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    gzclose(file);
}

TEST(ZoneLine, OwnersOfNsRecords) {
    // An owner is given only for an NS record, without its final dot; TTL and class may come in
    // either order or be absent, and case does not matter. A DS or A record, a line with no owner,
    // a comment, a directive and an empty line all give an empty owner.
    const std::pair<const char*, const char*> lines[] = {
        {"example.com.\t172800\tin\tns\ta.iana-servers.net.", "example.com"},
        {"example.com. 172800 IN NS a.iana-servers.net.", "example.com"},
        {"example.com.\tin\t3600\tns\tx.", "example.com"},
        {"example.com.\tns\tx.", "example.com"},
        {"example.com.\t172800\tin\tds\t1 8 2 AB", ""},
        {"ns1.example.com.\t172800\tin\ta\t192.0.2.1", ""},
        {"\t172800\tin\tns\tx.", ""},
        {"; example.com. 1 in ns x.", ""},
        {"$ORIGIN com.", ""},
        {"", ""},
    };
    for (const auto& [line, owner] : lines) {
        EXPECT_EQ(NsRecordOwner(line), owner) << line;
    }
    EXPECT_EQ(SoaOwner("com.\t900\tin\tsoa\ta.gtld-servers.net. x. 1 2 3 4 5"), "com");

    const std::pair<const char*, const char*> names[] = {
        {"example.com", "example.com"},
        {"EXAMPLE.com", "example.com"},
        {"com", ""},
        {"example.net", ""},
        {"examplecom", ""},
        {"www.example.com", "example.com"},
    };
    for (const auto& [owner, name] : names) {
        EXPECT_EQ(RegistrableZoneName(owner, "com"), name) << owner;
    }
}

// The real .nu fixture: the result is `comm -23` of the two files' sorted name lists, whether
// the files are gzip or plain, in registry order or shuffled.
TEST(ZoneDiff, NamesThatLeftTheZoneMatchCommOfTheNameLists) {
    TempDir dir;
    const std::string oldText = Inflated(FixturePath("nu-2026-08-17.zone.gz"));
    const std::string newText = Inflated(FixturePath("nu-2026-08-18.zone.gz"));
    ASSERT_FALSE(oldText.empty());
    const std::vector<std::string> expected = LinesOf(ReadFile(FixturePath("nu-removed.txt")));
    ASSERT_EQ(expected.size(), 66u);

    std::vector<std::string> shuffled = LinesOf(oldText);
    // Every line but the first is shuffled; the fixed seed 7 gives the same order on each run.
    std::shuffle(shuffled.begin() + 1, shuffled.end(), std::mt19937(7));
    std::string shuffledText;
    for (const std::string& line : shuffled) {
        shuffledText += line + "\n";
    }
    // Plain, CR LF line ends and no line end at the very end.
    std::string crlf;
    for (const std::string& line : LinesOf(oldText)) {
        crlf += line + "\r\n";
    }
    // Removing the last two bytes drops the final CR LF, so the file ends without a line end.
    crlf.resize(crlf.size() - 2);
    WriteText(dir.file("old-plain.zone"), crlf);
    WriteGzip(dir.file("old-shuffled.zone.gz"), shuffledText);
    // Two gzip members, as concatenated downloads give.
    WriteGzip(dir.file("new-a.gz"), newText.substr(0, newText.size() / 2));
    WriteGzip(dir.file("new-b.gz"), newText.substr(newText.size() / 2));
    // Joining two gzip files gives one file of two members, and the whole newer zone is seen only
    // if both are inflated.
    WriteText(dir.file("new-two-members.zone.gz"),
              ReadFile(dir.file("new-a.gz")) + ReadFile(dir.file("new-b.gz")));

    struct Case {
        const char* name;
        std::string oldPath;
        std::string newPath;
        std::string tld;
        bool merged;
    };
    // The tld option is empty, lowercase or dotted uppercase, and each must still yield nu; merged
    // is expected only while the older file is in registry order, not for the shuffled one.
    const Case cases[] = {
        {"gzip, in order", FixturePath("nu-2026-08-17.zone.gz"),
         FixturePath("nu-2026-08-18.zone.gz"), "", true},
        {"plain CR LF against two members", dir.file("old-plain.zone"),
         dir.file("new-two-members.zone.gz"), "nu", true},
        {"older file shuffled", dir.file("old-shuffled.zone.gz"),
         FixturePath("nu-2026-08-18.zone.gz"), ".NU", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneDiffOptions options;
        options.tld = c.tld;
        options.listAdded = true;
        const ZoneDiffResult result = ZoneDiff::Run(c.oldPath, c.newPath, options);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.tld, "nu");
        EXPECT_EQ(result.removed, expected);
        // The counts agree with each other: 4882 old names, less 66 removed, plus 80 added, gives
        // the 4896 new names.
        EXPECT_EQ(result.addedCount, 80u);
        EXPECT_EQ(result.added.size(), 80u);
        EXPECT_EQ(result.oldNames, 4882u);
        EXPECT_EQ(result.newNames, 4896u);
        EXPECT_EQ(result.merged, c.merged);
    }
}

TEST(ZoneDiff, BadFilesAreErrors) {
    TempDir dir;
    // Only the first 20000 bytes of the gzip fixture are kept, so inflating it ends early and Run
    // must fail with some error text.
    WriteText(dir.file("cut.gz"), ReadFile(FixturePath("nu-2026-08-17.zone.gz")).substr(0, 20000));
    WriteText(dir.file("com.zone"), "a.com.\t1\tin\tns\tx.\nb.com.\t1\tin\tns\tx.\n");
    WriteText(dir.file("empty.zone"), "");
    const std::string good = FixturePath("nu-2026-08-18.zone.gz");

    const ZoneDiffResult missing = ZoneDiff::Run(dir.file("nothing"), good, {});
    EXPECT_FALSE(missing.ok);
    // The error text names the path that could not be opened.
    EXPECT_NE(missing.error.find("nothing"), std::string::npos);

    const ZoneDiffResult cut = ZoneDiff::Run(dir.file("cut.gz"), good, {});
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.error, "");

    const ZoneDiffResult mixed = ZoneDiff::Run(dir.file("com.zone"), good, {});
    EXPECT_FALSE(mixed.ok);
    EXPECT_NE(mixed.error.find("different TLDs"), std::string::npos);

    // An empty newer file: everything left (a failed download must be caught before this).
    const ZoneDiffResult emptied = ZoneDiff::Run(dir.file("com.zone"), dir.file("empty.zone"), {});
    ASSERT_TRUE(emptied.ok) << emptied.error;
    EXPECT_EQ(emptied.removed, (std::vector<std::string>{"a.com", "b.com"}));

    // The stop flag is already set when Run begins, so it returns not ok and marks the result as
    // stopped.
    std::atomic<bool> stop{true};
    ZoneDiffOptions stopped;
    stopped.stop = &stop;
    const ZoneDiffResult halted = ZoneDiff::Run(good, good, stopped);
    EXPECT_FALSE(halted.ok);
    EXPECT_TRUE(halted.stopped);
}

}  // namespace

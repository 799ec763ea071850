// The link-signal lists: their rows, the names they key, and the store that imports them.

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "TempDir.h"
#include "db/SignalName.h"
#include "db/SignalRows.h"
#include "db/SignalsStore.h"

namespace {

// All fixtures live under tests/fixtures/signals in the source tree.
std::string FixturePath(const std::string& name) {
    return std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/signals/" + name;
}

void WriteText(const std::string& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(path, std::ios::binary) << text;
}

// A failed ASSERT here returns only from this helper. gzwrite reports uncompressed bytes, so the
// count is compared with the text's size.
void WriteGzip(const std::string& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    gzclose(file);
}

// Builds a zip with one deflated member. The zeroed zip_fileinfo gives it no date or attributes.
void WriteZip(const std::string& path, const std::string& member, const std::string& text) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    // The results of the write and the two closes are not checked.
    zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
}

}  // namespace

// Ranks lines are parsed into a name and slots. The reversed host is put back in order and
// lower-cased, and a leading "www" is dropped. A missing n_hosts column leaves HostCount 0.
TEST(SignalRows, WebGraphLines) {
    struct Case {
        std::string line;
        RowVerdict verdict;
        std::string name = {};
        std::uint32_t pos = 0, prPos = 0, hosts = 0;
    };
    const Case cases[] = {
        {"#harmonicc_pos\t#harmonicc_val\t#pr_pos\t#pr_val\t#host_rev\t#n_hosts", RowVerdict::Skip},
        {"", RowVerdict::Skip},
        {"1\t3.1238044E7\t3\t0.01110707704411023\tcom.facebook\t3632", RowVerdict::Row,
         "facebook.com", 1, 3, 3632},
        {"17\t2.1941062E7\t40\t8.52391305373285E-4\tbe.youtu\t15\r", RowVerdict::Row, "youtu.be",
         17, 40, 15},
        {"3\t3.007577E7\t1\t0.0086\tcom.google.maps", RowVerdict::Row, "maps.google.com", 3, 1, 0},
        {"9\t1.0\t9\t0.1\tCOM.Example.WWW", RowVerdict::Row, "example.com", 9, 9, 0},
        {"9\t1.0\t9\t0.1\tuk.co.example.www.blog", RowVerdict::Row, "blog.www.example.co.uk", 9, 9,
         0},
        {"x\t1.0\t9\t0.1\tcom.example", RowVerdict::Bad},
        {"9\t1.0\t9\tcom.example", RowVerdict::Bad},
        {"9\t1.0\t9\t0.1\tcom.example\t2\textra", RowVerdict::Bad},
        {"9\t1.0\t9\t0.1\tcom.exa mple", RowVerdict::Bad},
        {"9\t1.0\t9\t0.1\t", RowVerdict::Bad},
        {"-9\t1.0\t9\t0.1\tcom.example", RowVerdict::Bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SignalRow row;
        ASSERT_EQ(ParseWebGraphRanksLine(c.line, row), c.verdict);
        if (c.verdict != RowVerdict::Row)
            continue;
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.values[SignalSlot::HarmonicPos], c.pos);
        EXPECT_EQ(row.values[SignalSlot::PageRankPos], c.prPos);
        EXPECT_EQ(row.values[SignalSlot::HostCount], c.hosts);
    }
    SignalRow row;
    ASSERT_EQ(ParseWebGraphRanksLine("1\t3.1238044E7\t3\t0.01\tcom.facebook\t3632", row),
              RowVerdict::Row);
    // The harmonic value is kept as float bits in a 32-bit slot; FloatFromBits gives back
    // 3.1238044E7.
    EXPECT_FLOAT_EQ(FloatFromBits(row.values[SignalSlot::HarmonicVal]), 3.1238044E7f);
}

// Tranco lines are "rank,domain". A trailing \r is tolerated, a text header is Bad rather than
// skipped, and a blank line is Skip.
TEST(SignalRows, TopListLines) {
    SignalRow row;
    EXPECT_EQ(ParseTrancoLine("1,google.com\r", row), RowVerdict::Row);
    EXPECT_EQ(row.name, "google.com");
    EXPECT_EQ(row.values[SignalSlot::TrancoRank], 1u);
    EXPECT_EQ(ParseTrancoLine("rank,domain", row), RowVerdict::Bad);
    EXPECT_EQ(ParseTrancoLine("3,a.com,extra", row), RowVerdict::Bad);
    EXPECT_EQ(ParseTrancoLine("  ", row), RowVerdict::Skip);

    MajesticColumns columns;
    // A line with no column names is not taken as a Majestic header.
    EXPECT_FALSE(ParseMajesticHeader("1,google.com", columns));
    // A short header with the columns in another order is read by name.
    ASSERT_TRUE(
        ParseMajesticHeader("\xEF\xBB\xBF"
                            "Domain,RefSubNets,GlobalRank\r",
                            columns));
    // The UTF-8 byte order mark and the \r are stripped, and the columns are matched by name. So
    // the third field is the rank, and the name loses "www" and its capitals.
    EXPECT_EQ(ParseMajesticLine("www.Example.org,12,7", columns, row), RowVerdict::Row);
    EXPECT_EQ(row.name, "example.org");
    EXPECT_EQ(row.values[SignalSlot::MajesticRank], 7u);
    EXPECT_EQ(row.values[SignalSlot::RefSubNets], 12u);
    // A missing column or a non-numeric count makes the row Bad.
    EXPECT_EQ(ParseMajesticLine("example.org,12", columns, row), RowVerdict::Bad);
    EXPECT_EQ(ParseMajesticLine("example.org,many,7", columns, row), RowVerdict::Bad);
}

// Kinds are guessed from a path or URL: the "-domain-ranks"/"-host-ranks" suffix, a "tranco" or
// "Majestic" name. A plain list.csv gives no kind.
TEST(SignalRows, KindsByNameAndUrl) {
    EXPECT_EQ(GuessSignalKind("https://data.commoncrawl.org/projects/hyperlinkgraph/"
                              "cc-main-2024-25-dec-jan-feb/domain/"
                              "cc-main-2024-25-dec-jan-feb-domain-ranks.txt.gz"),
              SignalKind::CcDomain);
    EXPECT_EQ(GuessSignalKind("/tmp/x-host-ranks.txt.gz"), SignalKind::CcHost);
    EXPECT_EQ(GuessSignalKind("tranco_Z2X9G.zip"), SignalKind::Tranco);
    EXPECT_EQ(GuessSignalKind("Majestic_Million.csv"), SignalKind::Majestic);
    EXPECT_EQ(GuessSignalKind("list.csv"), std::nullopt);
    // Every kind's name must map back to the same kind.
    for (int i = 0; i < kSignalKindCount; ++i)
        EXPECT_EQ(SignalKindFromName(SignalKindName(static_cast<SignalKind>(i))),
                  static_cast<SignalKind>(i));
}

// SignalHostName drops the scheme, path, query, leading "www" and trailing dot, lower-cases, and
// turns Unicode into punycode. SignalDomainName then keeps the registrable part, so
// shop.example.co.uk gives example.co.uk. A bare public suffix stays as it is.
TEST(SignalName, LookupNames) {
    struct Case {
        std::string in, host, domain;
    };
    const Case cases[] = {
        {"Example.COM", "example.com", "example.com"},
        {"www.example.com", "example.com", "example.com"},
        {"http://www.shop.example.co.uk/page?x=1", "shop.example.co.uk", "example.co.uk"},
        {"example.co.uk.", "example.co.uk", "example.co.uk"},
        {"B\xC3\xBC"
         "cher.de",
         "xn--bcher-kva.de", "xn--bcher-kva.de"},
        {"www.blog.B\xC3\x9C"
         "CHER.de",
         "blog.xn--bcher-kva.de", "xn--bcher-kva.de"},
        {"co.uk", "co.uk", "co.uk"},
        {"", "", ""},
        {"http://", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SignalHostName(c.in), c.host);
        EXPECT_EQ(SignalDomainName(c.in), c.domain);
    }
}

// The fixture gives each test a temporary folder and one error string shared across its imports.
class SignalsStoreTest : public ::testing::Test {
  protected:
    SignalsStore::ImportRequest Request(const std::string& path,
                                        std::optional<SignalKind> kind = std::nullopt) {
        SignalsStore::ImportRequest request;
        request.path = path;
        request.kind = kind;
        return request;
    }
    bool Import(SignalsStore& store, const SignalsStore::ImportRequest& request) {
        SignalImportRecord record;
        // The error is cleared before each import so a check sees only that import's message.
        error.clear();
        return store.ImportFile(request, record, error);
    }

    TempDir dir;
    std::string error;
};

// Each published layout is imported from files in the temporary folder: gzip web-graph ranks, a
// zipped Tranco list, and a Majestic CSV told apart by its header.
TEST_F(SignalsStoreTest, ImportsEachPublishedLayoutAndLooksUpByDomain) {
    const std::string domainRanks =
        ReadFile(FixturePath("cc-main-2024-25-dec-jan-feb-domain-ranks.txt"));
    const std::string hostRanks =
        ReadFile(FixturePath("cc-main-2024-25-dec-jan-feb-host-ranks.txt"));
    ASSERT_FALSE(domainRanks.empty());
    WriteGzip(dir.file("cc-main-2024-25-dec-jan-feb-domain-ranks.txt.gz"), domainRanks);
    WriteGzip(dir.file("cc-main-2024-25-dec-jan-feb-host-ranks.txt.gz"), hostRanks);
    WriteZip(dir.file("tranco_4Q3JX.zip"), "top-1m.csv", ReadFile(FixturePath("tranco-top.csv")));

    SignalsStore store(SignalsStore::FolderIn(dir.path()));
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_FALSE(store.HasAny());
    for (const std::string name :
         {"cc-main-2024-25-dec-jan-feb-domain-ranks.txt.gz",
          "cc-main-2024-25-dec-jan-feb-host-ranks.txt.gz", "tranco_4Q3JX.zip"})
        ASSERT_TRUE(Import(store, Request(dir.file(name)))) << name << ": " << error;
    // Majestic by its header alone: the file name says nothing.
    std::filesystem::copy_file(FixturePath("majestic_million.csv"), dir.file("list.csv"));
    ASSERT_TRUE(Import(store, Request(dir.file("list.csv")))) << error;

    ASSERT_EQ(store.Imports().size(), 4u);
    EXPECT_EQ(store.ImportOf(SignalKind::CcDomain)->rows, 22u);
    EXPECT_EQ(store.ImportOf(SignalKind::Majestic)->rows, 7u);
    // Seven Majestic rows give six names, because blog.example-shop.co.uk folds onto
    // example-shop.co.uk.
    EXPECT_EQ(store.ImportOf(SignalKind::Majestic)->names, 6u);  // blog.example-shop.co.uk folds

    // Reopened from the folder, as another database of the same install would.
    SignalsStore again(SignalsStore::FolderIn(dir.path()));
    ASSERT_TRUE(again.Open(error)) << error;
    const SignalValues facebook = again.Lookup("www.Facebook.com");
    EXPECT_EQ(facebook.ccRank, 1u);
    EXPECT_EQ(facebook.pageRankPos, 3u);
    EXPECT_EQ(facebook.ccHosts, 3632u);
    // The harmonic value is optional and compared as a float.
    EXPECT_FLOAT_EQ(*facebook.ccHarmonic, 3.1238044E7f);
    EXPECT_EQ(facebook.ccHostRank, 1u);
    EXPECT_EQ(facebook.tranco, 2u);
    EXPECT_EQ(facebook.majesticRank, 1u);
    EXPECT_EQ(facebook.refSubNets, 494155u);

    // Under a multi-label suffix: the domain row, the host of its www name, the best of the
    // Majestic rows that fold onto it.
    const SignalValues shop = again.Lookup("http://blog.example-shop.co.uk/");
    EXPECT_EQ(shop.ccRank, 98765432u);
    EXPECT_EQ(shop.ccHostRank, 98765433u);
    EXPECT_EQ(shop.tranco, 48210u);
    EXPECT_EQ(shop.majesticRank, 5000u);
    EXPECT_EQ(shop.refSubNets, 812u);
    // The bare domain gives a different host rank than the blog URL above.
    EXPECT_EQ(again.Lookup("example-shop.co.uk").ccHostRank, 98765432u);

    const SignalValues idn = again.Lookup(
        "B\xC3\xBC"
        "cher.de");
    EXPECT_EQ(idn.ccRank, 98765433u);
    EXPECT_EQ(idn.tranco, 77001u);
    EXPECT_EQ(idn.majesticRank, 9000u);
    EXPECT_EQ(again.Lookup("lapsed-example.net").ccRank, 98765434u);

    const SignalValues absent = again.Lookup("not-in-any-list.example");
    // A name in no list has every value unset.
    EXPECT_FALSE(absent.ccRank || absent.tranco || absent.majesticRank || absent.ccHostRank);
}

// Two stores opened before either import must not overwrite each other's record. The early store,
// after its own import, must still see the other's Tranco list.
TEST_F(SignalsStoreTest, TwoStoresOnOneFolderKeepEachOthersImports) {
    // The window's import works on a store opened when it started; the command line imports
    // another list into the same folder meanwhile.
    SignalsStore early(SignalsStore::FolderIn(dir.path()));
    SignalsStore other(SignalsStore::FolderIn(dir.path()));
    ASSERT_TRUE(early.Open(error) && other.Open(error)) << error;
    WriteText(dir.file("top.csv"), "1,first.example\n2,second.example\n");
    ASSERT_TRUE(Import(other, Request(dir.file("top.csv"), SignalKind::Tranco))) << error;
    ASSERT_TRUE(Import(early, Request(FixturePath("majestic_million.csv"), SignalKind::Majestic)))
        << error;

    SignalsStore reopened(SignalsStore::FolderIn(dir.path()));
    ASSERT_TRUE(reopened.Open(error)) << error;
    for (const SignalsStore* store : {&reopened, &early}) {
        EXPECT_EQ(store->Imports().size(), 2u);
        EXPECT_EQ(store->Lookup("second.example").tranco, 2u);
        EXPECT_EQ(store->Lookup("facebook.com").majesticRank, 1u);
    }
}

TEST_F(SignalsStoreTest, FailedOrStoppedImportLeavesTheStoreAsItWas) {
    SignalsStore store(SignalsStore::FolderIn(dir.path()));
    ASSERT_TRUE(store.Open(error));
    WriteText(dir.file("top.csv"), "1,old.example\n2,other.example\n");
    ASSERT_TRUE(Import(store, Request(dir.file("top.csv"), SignalKind::Tranco))) << error;

    // 200000 rows, enough that half the gzip file cuts the stream well inside the data.
    std::string big;
    for (int i = 1; i <= 200000; ++i)
        big += std::to_string(i) + ",name" + std::to_string(i) + ".example\n";
    WriteGzip(dir.file("big.csv.gz"), big);
    const std::string gz = ReadFile(dir.file("big.csv.gz"));
    // Only the first half of the compressed bytes is kept, so the import must report the stream
    // ending early.
    WriteText(dir.file("cut.csv.gz"), gz.substr(0, gz.size() / 2));

    struct Case {
        std::string what;
        SignalsStore::ImportRequest request;
        std::string error;
    };
    auto stopped = Request(dir.file("big.csv.gz"), SignalKind::Tranco);
    // A progress callback that always returns false stops the import at its first report.
    stopped.progress = [](std::uint64_t, std::uint64_t) { return false; };
    WriteText(dir.file("empty.csv"), "");
    WriteText(dir.file("ranks.txt"), ReadFile(FixturePath("tranco-top.csv")));
    WriteText(dir.file("host.txt"),
              ReadFile(FixturePath("cc-main-2024-25-dec-jan-feb-host-ranks.txt")));
    WriteText(dir.file("odd.txt"), "some words\n");
    WriteText(dir.file("majestic.csv"), ReadFile(FixturePath("majestic_million.csv")));
    // The zip signature followed by junk must fail as a zip rather than be read as text.
    WriteText(dir.file("junk.zip"), "PK\x03\x04 not really a zip");
    const Case cases[] = {
        {"truncated gzip", Request(dir.file("cut.csv.gz"), SignalKind::Tranco), "ends early"},
        {"stopped", stopped, "stopped"},
        {"empty", Request(dir.file("empty.csv"), SignalKind::Tranco), "empty"},
        {"wrong kind", Request(dir.file("ranks.txt"), SignalKind::CcDomain), "shows a tranco"},
        {"bad first row", Request(dir.file("majestic.csv"), SignalKind::Tranco), "line 1"},
        {"host file as domain file", Request(dir.file("host.txt"), SignalKind::CcDomain),
         "cc-host"},
        {"unknown kind", Request(dir.file("odd.txt")), "cannot tell"},
        {"missing", Request(dir.file("none.csv"), SignalKind::Tranco), "cannot open"},
        {"broken zip", Request(dir.file("junk.zip"), SignalKind::Tranco), "zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Import(store, c.request));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // After each failure the earlier two-row Tranco import still answers, and no CcDomain
        // import appears.
        EXPECT_EQ(store.Lookup("old.example").tranco, 1u);
        EXPECT_EQ(store.ImportOf(SignalKind::Tranco)->rows, 2u);
        EXPECT_FALSE(store.ImportOf(SignalKind::CcDomain));
    }
    // Failed and stopped imports leave only .idx and .json files, with no temporary files.
    for (const auto& entry :
         std::filesystem::directory_iterator(SignalsStore::FolderIn(dir.path())))
        EXPECT_TRUE(entry.path().extension() == ".idx" || entry.path().extension() == ".json")
            << entry.path();

    // A complete newer import of the kind replaces the older.
    ASSERT_TRUE(Import(store, Request(dir.file("big.csv.gz"), SignalKind::Tranco))) << error;
    EXPECT_EQ(store.ImportOf(SignalKind::Tranco)->rows, 200000u);
    EXPECT_FALSE(store.Lookup("old.example").tranco);
    EXPECT_EQ(store.Lookup("name123456.example").tranco, 123456u);
}

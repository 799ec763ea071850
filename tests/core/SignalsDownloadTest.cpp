// Fetching a published list: conditional GET, a resumed transfer, errors, Stop; then the
// import of what came, as `signals import URL` does it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "FakeServer.h"
#include "FileText.h"
#include "TempDir.h"
#include "app/SignalsUpdate.h"
#include "jobs/SignalsDownload.h"

namespace {

std::string Gzip(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
    std::string out(size, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string RanksText(int rows) {
    std::string text = "#harmonicc_pos\t#harmonicc_val\t#pr_pos\t#pr_val\t#host_rev\t#n_hosts\n";
    for (int i = 1; i <= rows; ++i)
        text += std::to_string(i) + "\t1.5E3\t" + std::to_string(i) + "\t0.001\tcom.site" +
                std::to_string(i) + "\t1\n";
    return text;
}

// A list server: one file with an ETag and a date, ranges, If-None-Match; it logs the
// conditional and range headers of each request.
class ListServer {
  public:
    explicit ListServer(std::string body) : m_body(std::move(body)) {
        m_server.Get("/graph/cc-main-x-domain-ranks.txt.gz",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         {
                             std::lock_guard lock(m_mutex);
                             m_ranges.push_back(req.get_header_value("Range"));
                             m_conditions.push_back(req.get_header_value("If-None-Match"));
                         }
                         if (req.get_header_value("If-None-Match") == kTag) {
                             res.status = 304;
                             return;
                         }
                         res.set_header("ETag", kTag);
                         res.set_header("Last-Modified", "Tue, 04 Mar 2025 10:00:00 GMT");
                         res.set_content(m_body, "application/octet-stream");
                     });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        m_server.Start();
    }
    std::string Url() const { return m_server.Url("/graph/cc-main-x-domain-ranks.txt.gz"); }
    std::string Missing() const { return m_server.Url("/missing"); }
    std::vector<std::string> Ranges() {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }
    std::vector<std::string> Conditions() {
        std::lock_guard lock(m_mutex);
        return m_conditions;
    }

    static constexpr const char* kTag = "\"v1-abc\"";

  private:
    std::string m_body;
    FakeServer m_server;
    std::mutex m_mutex;
    std::vector<std::string> m_ranges, m_conditions;
};

}  // namespace

TEST(SignalsDownload, UrlImportIsConditionalAndResumable) {
    TempDir dir;
    const std::string body = Gzip(RanksText(20000));
    ListServer server(body);
    SignalsStore store(SignalsStore::FolderIn(dir.path()));
    std::string error;
    ASSERT_TRUE(store.Open(error));

    // A transfer stopped part way keeps its bytes...
    SignalsUpdateRequest request;
    request.source = server.Url();
    request.progress = [](const char* phase, std::uint64_t done, std::uint64_t) {
        return std::string(phase) != "download" || done < 1000;
    };
    SignalsUpdateResult result = UpdateSignals(store, request);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(store.ImportOf(SignalKind::CcDomain));

    // ...and the next one asks only for the rest, of the same file.
    request.progress = nullptr;
    result = UpdateSignals(store, request);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(server.Ranges().size(), 2u);
    EXPECT_EQ(server.Ranges()[0], "");
    EXPECT_EQ(server.Ranges()[1].rfind("bytes=", 0), 0u) << server.Ranges()[1];
    EXPECT_NE(server.Ranges()[1], "bytes=0-");
    EXPECT_EQ(result.record.rows, 20000u);
    EXPECT_EQ(result.record.source, server.Url());
    EXPECT_EQ(result.record.published, "2025-03-04T10:00:00Z");
    EXPECT_EQ(result.record.etag, ListServer::kTag);
    EXPECT_EQ(store.Lookup("site777.com").ccRank, 777u);

    // The same URL again: the server says nothing changed, and nothing does.
    result = UpdateSignals(store, request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.notModified);
    EXPECT_EQ(server.Conditions().back(), ListServer::kTag);
    EXPECT_EQ(store.ImportOf(SignalKind::CcDomain)->rows, 20000u);
    for (const auto& entry : std::filesystem::directory_iterator(store.Folder()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST(SignalsDownload, FailuresSayWhatWentWrong) {
    TempDir dir;
    ListServer server(Gzip(RanksText(10)));
    SignalsStore store(SignalsStore::FolderIn(dir.path()));
    std::string error;
    ASSERT_TRUE(store.Open(error));
    struct Case {
        std::string url, error;
    };
    const Case cases[] = {
        {server.Missing(), "404"},
        {"http://127.0.0.1:1/cc-main-x-domain-ranks.txt.gz", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        SignalsUpdateRequest request;
        request.source = c.url;
        request.kind = SignalKind::Tranco;
        const SignalsUpdateResult result = UpdateSignals(store, request);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_TRUE(store.Imports().empty());
    }
}

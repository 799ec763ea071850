/*
 * Tests CInternetSession against local servers. FakeServer answers with httplib handlers,
 * RawReplyServer sends fixed bytes and then closes or resets, and ClosedPort gives a port with
 * nothing listening. ReadPage joins the page's lines without line ends, stopping at 10000 lines or
 * kMaxPageBytes. GetRaw and Post return the body bytes unchanged, and Download hands pieces to a
 * sink. Each call reports a PageResult whose opened, status, readFailed, stopped, refused,
 * errorCode and error tell apart failing to open, breaking off mid-body, being stopped and being
 * refused. Sessions refuse loopback targets unless allowPrivateAddresses is set, which is why most
 * tests start from Loopback().
 */
#include "jobs/CInternetSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/FakeServer.h"
#include "support/LocalPorts.h"
#include "support/RawReplyServer.h"

namespace {

using namespace std::chrono_literals;

// NumberedLines(0, 2, "\n") gives "0\n1\n2\n"; with an empty separator it gives "012".
std::string NumberedLines(int first, int last, std::string_view separator) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        text += std::to_string(i);
        text += separator;
    }
    return text;
}

// Sets or removes environment variables for one test and puts the old values back.
class EnvGuard {
  public:
    // The old value is recorded even when the variable is being removed, so the destructor can
    // restore either state.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvGuard() {
        // Restores in reverse order, so when one name is set twice, the value it had before the
        // first Set wins.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The test servers listen on 127.0.0.1, which a session reaches only when allowed to.
SessionOptions Loopback() {
    SessionOptions options;
    options.allowPrivateAddresses = true;
    return options;
}

// Checks that the page opened with the given status and that no failure, stop or error was
// reported.
void ExpectCleanOpen(const PageResult& page, int status) {
    EXPECT_TRUE(page.opened);
    EXPECT_EQ(page.status, status);
    EXPECT_FALSE(page.readFailed);
    EXPECT_FALSE(page.stopped);
    EXPECT_EQ(page.errorCode, 0);
    EXPECT_EQ(page.error, "");
}

TEST(InternetSessionRead, PageBecomesItsLinesJoined) {
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    // This line is longer than kMaxPageBytes, so the last case expects the text to be cut to
    // exactly kMaxPageBytes.
    const std::string longLine(9u << 20, 'x');
    const Case cases[] = {
        {"crlf", "<html>\r\n<body>\r\nhi\r\n", "<html><body>hi"},
        {"lf", "a\nb\nc\n", "abc"},
        {"cr inside a line", "a\rb\r\r\nc", "abc"},
        {"empty lines do not end the read", "a\n\n\r\n\nb\n", "ab"},
        {"last line without lf", "a\nb", "ab"},
        {"empty page", "", ""},
        {"10001 lines", NumberedLines(0, 10000, "\r\n"), NumberedLines(0, 9999, "")},
        {"10000 lines, the last without lf", NumberedLines(0, 9998, "\n") + "9999",
         NumberedLines(0, 9999, "")},
        // Empty lines count: 9999 of them, then the 10000th line, then one too many.
        {"empty lines count as lines", std::string(9999, '\n') + "last\nbeyond\n", "last"},
        {"8 MiB of text", longLine, longLine.substr(0, CInternetSession::kMaxPageBytes)},
    };
    FakeServer server;
    // The path's number selects the case, so one server serves every body.
    server.Get("/page/(\\d+)", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(cases[std::stoi(req.matches[1])].body, "text/html");
    });
    server.Start();
    CInternetSession session(Loopback());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const PageResult page = session.ReadPage(server.Url("/page/" + std::to_string(i)));
        ExpectCleanOpen(page, 200);
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing megabytes; the
        // message shows only the size and the first 80 bytes.
        EXPECT_TRUE(page.text == cases[i].text)
            << page.text.size() << " bytes: " << page.text.substr(0, 80);
    }
}

TEST(InternetSessionRead, StatusAndRedirects) {
    FakeServer server;
    server.Get("/target", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("arrived\n", "text/html");
    });
    server.Get("/moved/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_header("Location", "/target");
        res.set_content("moved body\n", "text/html");
    });
    server.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("status page\n", "text/html");
    });
    server.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop", 302);
    });
    // Nothing listens on ClosedPort, so a redirect there fails at connect.
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    server.Get("/to-nowhere", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(refused, 301);
    });
    server.Start();

    struct Case {
        std::string path;
        bool follow;
        int status;
        std::string location;
        std::string text;
    };
    // Followed redirects end at /target with status 200 and no location. Unfollowed ones report
    // the 3xx status, the Location header and the redirect's own body. 4xx and 5xx pages still
    // count as opened.
    const Case cases[] = {
        {"/moved/301", true, 200, "", "arrived"},
        {"/moved/302", true, 200, "", "arrived"},
        {"/moved/303", true, 200, "", "arrived"},
        {"/moved/301", false, 301, "/target", "moved body"},
        {"/moved/302", false, 302, "/target", "moved body"},
        {"/moved/303", false, 303, "/target", "moved body"},
        {"/status/404", true, 404, "", "status page"},
        {"/status/500", true, 500, "", "status page"},
        {"/status/403", false, 403, "", "status page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.follow ? " followed" : " not followed"));
        SessionOptions options = Loopback();
        options.followRedirects = c.follow;
        CInternetSession session(options);
        const PageResult page = session.ReadPage(server.Url(c.path));
        ExpectCleanOpen(page, c.status);
        EXPECT_EQ(page.location, c.location);
        EXPECT_EQ(page.text, c.text);
    }

    // Failures while redirects are followed are failures to open the page.
    CInternetSession session(Loopback());
    // /loop redirects to itself without end; the session gives up with kErrOther and an error
    // text.
    const PageResult loop = session.ReadPage(server.Url("/loop"));
    EXPECT_FALSE(loop.opened);
    EXPECT_EQ(loop.errorCode, kErrOther);
    EXPECT_NE(loop.error, "");
    const PageResult nowhere = session.ReadPage(server.Url("/to-nowhere"));
    EXPECT_FALSE(nowhere.opened);
    // The first page was a redirect, yet the failure to reach its target leaves status 0 and
    // kErrCannotConnect.
    EXPECT_EQ(nowhere.status, 0);
    EXPECT_EQ(nowhere.errorCode, kErrCannotConnect);
}

TEST(InternetSessionFailure, NotOpenedWithTheErrorNumber) {
    // Answers after 3 s, well beyond the 1 s stall limit the case uses.
    FakeServer slow;
    slow.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        slow.Pause(3s);
        res.set_content("too late\n", "text/html");
    });
    slow.Start();
    // An empty reply means the server ends the connection before sending anything, by closing or
    // by reset.
    RawReplyServer closesAtOnce("", RawReplyServer::Ending::kClose);
    RawReplyServer resetsAtOnce("", RawReplyServer::Ending::kReset);
    RawReplyServer noStatusLine("hello there\r\n\r\n", RawReplyServer::Ending::kClose);

    struct Case {
        const char* name;
        std::string url;
        int errorCode;
    };
    // Each way of failing maps to one error number. The TLS case speaks https to the slow server's
    // plain HTTP port.
    const Case cases[] = {
        {"connection refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
         kErrCannotConnect},
        {"unknown host", "http://no-such-host.kestrova.invalid/", kErrNameNotResolved},
        {"closed without an answer", closesAtOnce.Url(), kErrConnectionReset},
        {"reset without an answer", resetsAtOnce.Url(), kErrConnectionReset},
        {"no status line", noStatusLine.Url(), kErrOther},
        {"tls to a plain server", "https://127.0.0.1:" + std::to_string(slow.port()) + "/",
         kErrOther},
        {"no answer within the stall limit", slow.Url(), kErrOther},
        {"not a web address", "ftp://127.0.0.1/file", kErrOther},
        {"malformed address", "http://[::1", kErrOther},
    };
    SessionOptions options = Loopback();
    // The connect limit is set far above the stall limit, so the slow case fails on the 1 s stall
    // rather than on connecting.
    options.stallTimeoutMs = 1000;
    options.connectTimeoutMs = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInternetSession session(options);
        const PageResult page = session.ReadPage(c.url);
        EXPECT_FALSE(page.opened);
        EXPECT_EQ(page.status, 0);
        EXPECT_EQ(page.errorCode, c.errorCode) << page.error;
        EXPECT_FALSE(page.error.empty());
        // Error texts stay within 255 bytes.
        EXPECT_LE(page.error.size(), 255u);
        EXPECT_FALSE(page.readFailed);
        EXPECT_FALSE(page.stopped);
    }
}

TEST(InternetSessionFailure, AnswerBrokenOffKeepsWhatWasRead) {
    const std::string head = "first line\r\nsecond";
    FakeServer server;
    // Promises more than it sends, then drops the connection.
    server.Get("/dropped", [&](const httplib::Request&, httplib::Response& res) {
        // Promises 1000 bytes, writes only head, then returns false so the connection drops
        // mid-body.
        res.set_content_provider(1000, "text/html",
                                 [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     sink.write(head.data(), head.size());
                                     return false;
                                 });
    });
    // Sends part of the page, and the rest only after 3 s (beyond the 1 s stall limit).
    server.Get("/stalled", [&](const httplib::Request&, httplib::Response& res) {
        // The first call sends head; the second waits 3 s before sending the tail, and gives up if
        // Pause reports false.
        res.set_content_provider(head.size() + 5, "text/html",
                                 [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset == 0) {
                                         sink.write(head.data(), head.size());
                                         return true;
                                     }
                                     if (!server.Pause(3s)) {
                                         return false;
                                     }
                                     sink.write(" tail", 5);
                                     return true;
                                 });
    });
    server.Start();
    // The header claims 1000 bytes, but only head follows before the reset.
    RawReplyServer resetMidPage("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + head,
                                RawReplyServer::Ending::kReset);

    SessionOptions options = Loopback();
    options.stallTimeoutMs = 1000;
    for (const std::string& url :
         {server.Url("/dropped"), server.Url("/stalled"), resetMidPage.Url()}) {
        SCOPED_TRACE(url);
        CInternetSession session(options);
        const PageResult page = session.ReadPage(url);
        EXPECT_TRUE(page.opened);
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.readFailed);
        // The partial last line "second" is kept and joined. errorCode stays 0 because the page
        // did open; the failure shows in readFailed and error.
        EXPECT_EQ(page.text, "first linesecond");
        EXPECT_FALSE(page.error.empty());
        EXPECT_LE(page.error.size(), 255u);
        EXPECT_EQ(page.errorCode, 0);
        EXPECT_FALSE(page.stopped);
    }
}

TEST(InternetSessionStop, FlagAbortsTheTransferInFlight) {
    FakeServer server;
    // Both answers would end with "tail" after a long pause; an aborted read never sees it.
    server.Get("/slow-body", [&](const httplib::Request&, httplib::Response& res) {
        // Chunked: the first call sends "start\n", and later calls wait 10 s before sending
        // "tail\n".
        res.set_chunked_content_provider("text/html",
                                         [&](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset == 0) {
                                                 sink.write("start\n", 6);
                                             } else {
                                                 server.Pause(10s);
                                                 sink.write("tail\n", 5);
                                                 sink.done();
                                             }
                                             return true;
                                         });
    });
    server.Get("/slow-head", [&](const httplib::Request&, httplib::Response& res) {
        server.Pause(10s);
        res.set_content("tail\n", "text/html");
    });
    server.Start();

    struct Case {
        const char* path;
        bool opened;
        const char* text;
    };
    // /slow-body has opened and read "start" when the stop comes; /slow-head is stopped before any
    // answer, so nothing opens.
    for (const Case& c : {Case{"/slow-body", true, "start"}, Case{"/slow-head", false, ""}}) {
        SCOPED_TRACE(c.path);
        // Another thread sets the flag after 300 ms, while ReadPage is still waiting on the
        // server.
        std::atomic<int> stop{0};
        SessionOptions options = Loopback();
        options.stopFlag = &stop;
        CInternetSession session(options);
        std::thread stopper([&] {
            std::this_thread::sleep_for(300ms);
            stop = 1;
        });
        const PageResult page = session.ReadPage(server.Url(c.path));
        stopper.join();
        // A stop is neither a read failure nor an error: only stopped is set.
        EXPECT_TRUE(page.stopped);
        EXPECT_EQ(page.opened, c.opened);
        EXPECT_EQ(page.text, c.text);
        EXPECT_FALSE(page.readFailed);
        EXPECT_EQ(page.errorCode, 0);
        EXPECT_EQ(page.error, "");
    }
}

TEST(InternetSessionConnection, ProxyFromTheEnvironment) {
    FakeServer proxy;
    std::string host;
    std::string target;
    proxy.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        host = req.get_header_value("Host");
        target = req.target;
        res.set_content("via proxy\n", "text/html");
    });
    proxy.Start();
    EnvGuard env;
    // Only the lower-case http_proxy is set, and the upper-case form and both no_proxy forms are
    // cleared, so this one variable decides the route.
    env.Set("http_proxy", proxy.Url("").c_str());
    env.Set("HTTP_PROXY", nullptr);
    env.Set("no_proxy", nullptr);
    env.Set("NO_PROXY", nullptr);

    CInternetSession session(Loopback());
    // The .test name never has to resolve: the session sends the request to the proxy with the
    // absolute address as target and the name in Host.
    const PageResult page = session.ReadPage("http://www.any-name.test/x");
    ExpectCleanOpen(page, 200);
    EXPECT_EQ(page.text, "via proxy");
    EXPECT_EQ(host, "www.any-name.test");
    EXPECT_EQ(target, "http://www.any-name.test/x");
}

TEST(InternetSessionConnection, PagesOfASessionShareOneConnection) {
    FakeServer server;
    server.Get("/(\\d)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("page " + std::string(req.matches[1]) + "\n", "text/html");
    });
    server.Start();
    CInternetSession session(Loopback());
    for (const char* path : {"/1", "/2", "/3"}) {
        EXPECT_EQ(session.ReadPage(server.Url(path)).text, std::string("page ") + path[1]);
    }
    // Three requests over one connection show that the session keeps its connection open between
    // pages.
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.connectionCount(), 1);

    // Close drops the connection; the session can still be used and connects again.
    session.Close();
    EXPECT_EQ(session.ReadPage(server.Url("/4")).text, "page 4");
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(InternetSessionRaw, PostAndGetRawSendTheGivenHeaders) {
    // The listing site's request values: tabs where a browser would put blanks.
    const std::string agent =
        "Mozilla/4.0 (compatible;\tMSIE 6.0b; Windows NT 5.0; .NET\tCLR\t1.0.2914)";
    const std::string accept =
        "image/gif, image/x-xbitmap,\timage/jpeg,\timage/pjpeg, application/msword, */*";
    const std::string answer = "<html>\r\n<b>Displaying</b>\r\n";

    struct Seen {
        std::string method, body, contentType, referer, agent, expect;
        std::vector<std::string> accept;
    };
    std::vector<Seen> seen;
    // Records every request in arrival order, so the checks below can index them.
    auto record = [&](const httplib::Request& req, httplib::Response& res) {
        Seen s{req.method,
               req.body,
               req.get_header_value("Content-Type"),
               req.get_header_value("Referer"),
               req.get_header_value("User-Agent"),
               req.get_header_value("Expect"),
               {}};
        // Every Accept header is collected, so a second one added by the session would show up.
        for (std::size_t i = 0; i < req.get_header_value_count("Accept"); ++i) {
            s.accept.push_back(req.get_header_value("Accept", i));
        }
        seen.push_back(s);
        res.set_content(answer, "text/html");
    };
    FakeServer server;
    server.Post("/cgi-bin/browse.pl", record);
    server.Get("/search.shtml", record);
    server.Start();

    SessionOptions options = Loopback();
    options.agent = agent;
    CInternetSession session(options);
    const std::string body = "cid=12345678901&dz=-1&Submit=Show+Domains";
    const PageResult post =
        session.Post(server.Url("/cgi-bin/browse.pl"), body,
                     {"Accept: " + accept, "Referer: " + server.Url("/search.shtml?cid=1")});
    ExpectCleanOpen(post, 200);
    EXPECT_EQ(post.text, answer);
    const PageResult raw = session.GetRaw(server.Url("/search.shtml"), {"Accept: " + accept});
    ExpectCleanOpen(raw, 200);
    EXPECT_EQ(raw.text, answer);
    // The third argument limits the body to its first 10 bytes; the page still counts as a clean
    // open.
    const PageResult cut = session.GetRaw(server.Url("/search.shtml"), {}, 10);
    ExpectCleanOpen(cut, 200);
    EXPECT_EQ(cut.text, answer.substr(0, 10));
    // After a POST, a page read is a plain GET again.
    const PageResult page = session.ReadPage(server.Url("/search.shtml"));
    EXPECT_EQ(page.text, "<html><b>Displaying</b>");

    // The four requests are, in order, the POST, the raw GET, the cut GET and the page read.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].referer, server.Url("/search.shtml?cid=1"));
    // The POST carries no Expect header.
    EXPECT_EQ(seen[0].expect, "");
    EXPECT_EQ(seen[0].accept, std::vector<std::string>{accept});
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].accept, std::vector<std::string>{accept});
    EXPECT_EQ(seen[1].referer, "");
    EXPECT_EQ(seen[3].method, "GET");
    EXPECT_EQ(seen[3].body, "");
    EXPECT_EQ(seen[3].contentType, "");
    EXPECT_EQ(seen[3].accept, std::vector<std::string>{"*/*"});
    for (const Seen& s : seen) {
        EXPECT_EQ(s.agent, agent);
    }
}

}  // namespace

// 200 one-byte pieces, one every 200 ms, make a 40 s page. Each wait is far under the 4 s stall
// limit, so only the 1.5 s total limit can end it. All three ways of reading must obey that limit.
TEST(InternetSessionDeadline, ASiteTricklingBytesCannotHoldAPageBeyondTheWholeLimit) {
    // A byte every 200 ms: never a stall of 4 s, and the page would last 40 s.
    FakeServer server;
    server.Paced("/trickle", "text/html", 200, 1, 'x', 200ms);
    // A download that keeps a fair pace may outlast the limit: 25 pieces of 64 KiB, one every
    // 100 ms, 2.5 s in all.
    constexpr std::size_t kPiece = 64 << 10;
    server.Paced("/steady", "application/octet-stream", 25, kPiece, 'z', 100ms);
    server.Start();
    enum class Kind { kLines, kRaw, kDownload };
    for (const Kind kind : {Kind::kLines, Kind::kRaw, Kind::kDownload}) {
        SCOPED_TRACE(static_cast<int>(kind));
        SessionOptions options = Loopback();
        options.stallTimeoutMs = 4000;
        options.totalTimeoutMs = 1500;
        CInternetSession session(options);
        std::size_t received = 0;
        // Counts the bytes Download hands over and returns true to keep receiving.
        const auto sink = [&](int, std::string_view data) {
            received += data.size();
            return true;
        };
        const auto start = std::chrono::steady_clock::now();
        const PageResult page = kind == Kind::kRaw ? session.GetRaw(server.Url("/trickle"), {})
                                : kind == Kind::kLines
                                    ? session.ReadPage(server.Url("/trickle"))
                                    : session.Download(server.Url("/trickle"), {}, sink);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(page.opened);
        EXPECT_TRUE(page.readFailed);
        EXPECT_NE(page.error.find("longer than 1500 ms"), std::string::npos) << page.error;
        // At one byte per 200 ms, 1.5 s lets through only about 8 bytes, well under 100.
        EXPECT_LT(page.text.size() + received, 100u);
        EXPECT_LT(took, 20s);  // far below the 40 s the site would take
        if (kind == Kind::kDownload) {
            received = 0;
            // The same session downloads /steady in full: 25 pieces over about 2.5 s, beyond the
            // 1.5 s limit, without being cut.
            const PageResult steady = session.Download(server.Url("/steady"), {}, sink);
            EXPECT_FALSE(steady.readFailed) << steady.error;
            EXPECT_EQ(received, 25 * kPiece);
        }
    }
}

TEST(InternetSessionAddresses, LoopbackAndPrivateTargetsAreRefusedUnlessAllowed) {
    FakeServer server;
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("inside\n", "text/html");
    });
    server.Start();
    const std::string port = std::to_string(server.port());
    EnvGuard env;
    // Proxies are cleared so each refusal comes from the session itself and not from a proxy.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        env.Set(name, nullptr);
    }

    struct Case {
        std::string url;
        bool reachesServer;  // when allowed
    };
    // Different spellings of loopback, one private address, a link-local address and the cloud
    // metadata address. reachesServer marks those that, when allowed, actually reach this
    // IPv4-only server.
    const Case cases[] = {
        {"http://127.0.0.1:" + port + "/", true},
        {"http://2130706433:" + port + "/", true},  // 127.0.0.1 written as one number
        {"http://0x7f.1:" + port + "/", true},
        {"http://localhost:" + port + "/", true},  // a name that resolves to loopback
        {"http://[::1]:" + port + "/", false},     // the server listens on IPv4 only
        {"http://10.255.255.1:" + port + "/", false},
        {"http://169.254.169.254/latest/meta-data/", false},
        {"http://[fe80::1]/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const int before = server.requestCount();
        SessionOptions options = Loopback();
        options.allowPrivateAddresses = false;
        // A short connect limit keeps a case quick should it ever try to connect.
        options.connectTimeoutMs = 500;
        CInternetSession refusing(options);
        const PageResult page = refusing.ReadPage(c.url);
        EXPECT_FALSE(page.opened);
        EXPECT_TRUE(page.refused);
        EXPECT_EQ(page.errorCode, kErrOther);
        EXPECT_NE(page.error.find("Refused"), std::string::npos) << page.error;
        // The server's count is unchanged, so a refusal happens before any request is sent.
        EXPECT_EQ(server.requestCount(), before);
        if (c.reachesServer) {
            CInternetSession allowed(Loopback());
            const PageResult inside = allowed.ReadPage(c.url);
            ExpectCleanOpen(inside, 200);
            EXPECT_EQ(inside.text, "inside");
        }
    }
}

TEST(InternetSessionAddresses, OnlyWebAddressesAreFetched) {
    CInternetSession session(Loopback());
    // Each non-web scheme is refused with the same fixed message and no text.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://a.test/",
                            "smb://host/share", "dict://127.0.0.1:11211/stat"}) {
        SCOPED_TRACE(url);
        const PageResult page = session.ReadPage(url);
        EXPECT_FALSE(page.opened);
        EXPECT_TRUE(page.refused);
        EXPECT_EQ(page.text, "");
        EXPECT_EQ(page.error, "Refused: only http and https addresses are fetched");
    }
}

TEST(InternetSessionAddresses, ARedirectToAPrivateAddressIsNotFollowedEvenThroughAProxy) {
    // The proxy (the fake server) resolves the public-looking names; the redirect it passes on
    // points at the machine itself, which the session itself refuses.
    FakeServer inside;
    inside.Get("/secret", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret\n", "text/html");
    });
    inside.Start();
    FakeServer proxy;
    proxy.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(inside.Url("/secret"), 302);
    });
    proxy.Start();
    EnvGuard env;
    env.Set("http_proxy", proxy.Url("").c_str());
    env.Set("no_proxy", nullptr);
    env.Set("NO_PROXY", nullptr);

    SessionOptions options = Loopback();
    options.allowPrivateAddresses = false;
    CInternetSession session(options);
    // The proxy answers with a redirect to the loopback server. The session must check the
    // redirect target itself: the proxy gets one request, and the inside server none.
    const PageResult page = session.ReadPage("http://www.public-site.test/");
    EXPECT_FALSE(page.opened);
    EXPECT_TRUE(page.refused);
    EXPECT_EQ(page.text, "");
    EXPECT_EQ(inside.requestCount(), 0);
    EXPECT_EQ(proxy.requestCount(), 1);
}

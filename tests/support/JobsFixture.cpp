/*
 * Sets each jobs test up. It saves the install path, the thread and time-out settings and the
 * proxy variables, then points the app at a fresh install folder with short time-outs. It starts a
 * fake web whose one catch-all handler records each request and answers from the pages map, or
 * with 404. Setting http_proxy to the fake web sends every host name there, and RequestTarget
 * recovers the host the client asked for. TearDown destroys the document before putting the
 * environment and settings back.
 */
#include "JobsFixture.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "RequestTarget.h"
#include "TestServices.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "jobs/CInternetSession.h"

namespace {

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "no_proxy",   "NO_PROXY",   "all_proxy",   "ALL_PROXY"};

}  // namespace

void JobsFixture::SetUp() {
    savedInstallPath_ = g_strInstallPath;
    savedThreads_ = SettingThreads();
    savedTimeout_ = SettingTimeout();
    // Every proxy variable is cleared, so only the http_proxy set below steers requests; saved
    // values come back in TearDown.
    for (const char* name : kProxyVariables) {
        if (const char* value = std::getenv(name)) {
            savedEnv_[name] = value;
        }
        unsetenv(name);
    }
    std::string error;
    ASSERT_TRUE(PrepareInstallFolder(dir.path(), error)) << error;
    g_strInstallPath = dir.path();
    SetSettingTimeout(2);
    SetSettingThreads(20);
    InitInternet();

    // The pattern (.*) matches every path. Handlers run on server threads, so requests and pages
    // are touched only under webMutex, and the reply is set after the lock is released.
    web.Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string target = RequestTarget(req);
        std::string body;
        bool found = false;
        {
            std::lock_guard lock(webMutex);
            requests.push_back(target);
            auto it = pages.find(target);
            if (it != pages.end()) {
                body = it->second;
                found = true;
            }
        }
        if (found) {
            res.set_content(body, "text/html");
        } else {
            res.status = 404;
            res.set_content("<html><body>not here</body></html>", "text/html");
        }
    });
    web.Start();
    setenv("http_proxy", web.Url("").c_str(), 1);

    doc = std::make_unique<CVexmoorDoc>(&frontEnd);
    doc->SetServices(TestServices());
    ASSERT_TRUE(doc->OnNewDocument());
    ASSERT_TRUE(doc->DomainDB()->IsOpen());
}

void JobsFixture::TearDown() {
    // The document is destroyed before the environment and settings it was made with are put back.
    doc.reset();
    unsetenv("http_proxy");
    for (const auto& [name, value] : savedEnv_) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    g_strInstallPath = savedInstallPath_;
    SetSettingThreads(savedThreads_);
    SetSettingTimeout(savedTimeout_);
}

void JobsFixture::Page(const std::string& host, const std::string& pathAndQuery,
                       const std::string& body) {
    std::lock_guard lock(webMutex);
    pages[host + pathAndQuery] = body;
}

std::vector<std::string> JobsFixture::Requests() {
    std::lock_guard lock(webMutex);
    return requests;
}

bool JobsFixture::WaitIdle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Idle means both that no batch is in progress and that no job thread is live; this is
        // polled every 5 ms until the deadline.
        if (!doc->IsBusy() && doc->LiveJobs() == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::vector<std::string> JobsFixture::FlushAndList(const std::string& table) {
    doc->Handle1124();
    std::vector<GridRow> rows;
    doc->DomainDB()->FillGrid(table, rows, "URL", "URL ASC");
    std::vector<std::string> urls;
    // Only the first column, the URL, of each row is kept, in the ascending order FillGrid was
    // asked for.
    for (const GridRow& row : rows) {
        urls.push_back(row[0]);
    }
    return urls;
}

void JobsFixture::Sql(const std::string& statement) {
    ASSERT_EQ(doc->DomainDB()->ExecuteSQL(statement), DBR_OK) << statement;
}

std::string ResultPage(const std::vector<std::string>& links) {
    std::string page = "<html><head><title>results</title></head>\n<body>\n";
    for (const std::string& link : links) {
        // Each link becomes a paragraph with one anchor; an empty list gives a page with no links.
        page += "<p><a href=\"" + link + "\">a result</a></p>\n";
    }
    page += "</body></html>\n";
    return page;
}

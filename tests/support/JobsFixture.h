#pragma once
// A document on a fresh install folder, with a fake web on 127.0.0.1 that every host name
// reaches (http_proxy points at it), for running real jobs end to end.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "RecordingFrontEnd.h"
#include "TempDir.h"
#include "app/CVexmoorDoc.h"

class JobsFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Serves `body` (text/html) for http://host + path (path with its query).
    void Page(const std::string& host, const std::string& pathAndQuery, const std::string& body);
    // Every request the web received, as "host" + "path?query".
    std::vector<std::string> Requests();
    // Waits until the batch is over and every job thread has ended; false after `limit`.
    bool WaitIdle(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // What message 1124 does, then the URLs of a table, sorted.
    std::vector<std::string> FlushAndList(const std::string& table = "Temp");
    void Sql(const std::string& statement);

    TempDir dir;
    RecordingFrontEnd frontEnd;
    std::unique_ptr<CVexmoorDoc> doc;
    std::mutex webMutex;
    std::map<std::string, std::string> pages;
    std::vector<std::string> requests;
    // Declared last so that it stops (and its handlers end) before the maps above go.
    FakeServer web{16};

  private:
    std::string savedInstallPath_;
    int savedThreads_ = 0;
    int savedTimeout_ = 0;
    std::map<std::string, std::string> savedEnv_;
};

// A result page whose body links each of `links` (written as given, e.g. "http://www.a.com/x").
std::string ResultPage(const std::vector<std::string>& links);

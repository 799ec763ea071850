// The DNS screen against a DNS server on 127.0.0.1: each kind of answer becomes its verdict,
// many queries are in flight at once, and Stop ends the wait.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FakeDnsServer.h"
#include "jobs/DnsScreen.h"

namespace {

// Picks the fake server's reply from the start of the queried name, so a test chooses an answer by
// how it names the domain. rfind with position 0 matches only at the very start, which makes it a
// prefix test. Any other name gets NXDOMAIN.
FakeDnsServer::Reply ByPrefix(const std::string& name) {
    using R = FakeDnsServer::Reply;
    if (name.rfind("taken", 0) == 0) {
        return R::kDelegated;
    }
    if (name.rfind("broken", 0) == 0) {
        return R::kServFail;
    }
    if (name.rfind("empty", 0) == 0) {
        return R::kEmpty;
    }
    if (name.rfind("silent", 0) == 0) {
        return R::kSilent;
    }
    return R::kNxDomain;
}

}  // namespace

// A 300 ms timeout with one try keeps the silent name short. Verdicts come back in the same order
// as the names. Delegation gives kDelegated and NXDOMAIN gives kNoDomain. SERVFAIL and no reply
// both give kFailed, and an empty answer gives kNoAnswer.
TEST(DnsScreen, AnswersBecomeVerdicts) {
    FakeDnsServer server(ByPrefix);
    DnsScreenOptions options;
    options.servers = server.Address();
    options.timeoutMs = 300;
    options.tries = 1;
    DnsScreen screen(options);
    ASSERT_TRUE(screen.Ready()) << screen.Error();
    const std::vector<std::string> names = {"taken.example", "free.example", "broken.example",
                                            "empty.example", "silent.example"};
    const std::vector<DnsVerdict> expected = {DnsVerdict::kDelegated, DnsVerdict::kNoDomain,
                                              DnsVerdict::kFailed, DnsVerdict::kNoAnswer,
                                              DnsVerdict::kFailed};
    EXPECT_EQ(screen.Screen(names, nullptr), expected);
}

// A thousand names go out with at most 64 outstanding at once, and each verdict is checked against
// its own name's index. The server counting exactly 1000 queries shows each name was asked once.
TEST(DnsScreen, ManyNamesInFlight) {
    FakeDnsServer server(ByPrefix);
    DnsScreenOptions options;
    options.servers = server.Address();
    options.maxInFlight = 64;
    DnsScreen screen(options);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back((i % 2 == 0 ? "taken" : "free") + std::to_string(i) + ".example");
    }
    const std::vector<DnsVerdict> verdicts = screen.Screen(names, nullptr);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(verdicts[i], i % 2 == 0 ? DnsVerdict::kDelegated : DnsVerdict::kNoDomain)
            << names[i];
    }
    EXPECT_EQ(server.queries(), 1000);
}

// Both names wait on a 30-second timeout, and the stopper sets the flag after 100 ms. The
// two-second bound shows Screen notices the flag during the wait. Names still unanswered at that
// point end as kFailed.
TEST(DnsScreen, StopAndBadServers) {
    FakeDnsServer server(ByPrefix);
    DnsScreenOptions options;
    options.servers = server.Address();
    options.timeoutMs = 30000;
    DnsScreen screen(options);
    std::atomic<int> stop{0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = 1;
    });
    const auto start = std::chrono::steady_clock::now();
    const auto verdicts = screen.Screen({"silent1.example", "silent2.example"}, &stop);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(verdicts, std::vector<DnsVerdict>(2, DnsVerdict::kFailed));

    // An address that does not parse leaves the screen not ready, with an error naming the
    // DnsServers= setting. Screen still returns one kFailed per name.
    DnsScreenOptions bad;
    bad.servers = "not-an-address:xx";
    DnsScreen refused(bad);
    EXPECT_FALSE(refused.Ready());
    EXPECT_NE(refused.Error().find("DnsServers="), std::string::npos);
    EXPECT_EQ(refused.Screen({"a.example"}, nullptr), std::vector<DnsVerdict>{DnsVerdict::kFailed});
}

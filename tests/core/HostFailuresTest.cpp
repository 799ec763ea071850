// The batch's account of the outside world's failures, and the line that ends a batch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BatchOutcome.h"
#include "jobs/HostFailures.h"

namespace {

// A request that got no answer: the error code decides the reason, and the text "some error" is
// what a code without its own reason reports.
PageResult Failed(int errorCode) {
    PageResult page;
    page.errorCode = errorCode;
    page.error = "some error";
    return page;
}

// A request that reached the server and got this HTTP status.
PageResult Answered(int status) {
    PageResult page;
    page.opened = true;
    page.status = status;
    return page;
}

}  // namespace

TEST(HostFailuresTest, ReasonsAndWhatIsWorthAnotherTry) {
    struct Case {
        PageResult page;
        const char* reason;
        bool retry;
    };
    // An answer whose body broke off while read is a failure worth another try, even with status
    // 200.
    PageResult broken = Answered(200);
    broken.readFailed = true;
    // A stopped request has no reason and no retry, whatever its error code.
    PageResult stopped = Failed(kErrOther);
    stopped.stopped = true;
    const Case cases[] = {
        {Failed(kErrNameNotResolved), "could not resolve host", false},
        {Failed(kErrCannotConnect), "connection refused", false},
        {Failed(kErrConnectionReset), "connection reset", true},
        {Failed(kErrOther), "some error", true},  // a time-out among them
        {Answered(200), "", false},
        {Answered(404), "", false},
        {Answered(429), "HTTP 429", true},
        {Answered(501), "HTTP 501", true},
        {broken, "the answer broke off", true},
        {stopped, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureReason(c.page), c.reason) << c.reason;
        EXPECT_EQ(RetryMaySucceed(c.page), c.retry) << c.reason;
    }
}

// Skip is asked before each request and Note after it; only a host noted as unresolved is skipped.
TEST(HostFailuresTest, AnUnresolvedHostIsSkippedForTheRestOfTheBatchAndCounted) {
    HostFailures failures;
    EXPECT_FALSE(failures.Skip("http://bing.com/search?q=a"));
    failures.Note("http://bing.com/search?q=a", Failed(kErrNameNotResolved));
    // The skips are counted against the host: 1 noted plus 89 skipped makes the 90 requests of its
    // line.
    for (int i = 0; i < 89; ++i) {
        EXPECT_TRUE(failures.Skip("http://bing.com/search?q=b" + std::to_string(i)));
    }
    // A refused host is counted, never skipped; another host's answers are successes.
    failures.Note("http://127.0.0.1:9/x", Failed(kErrCannotConnect));
    // A refused host is still asked again, and its second refusal makes the 2 requests of its
    // line.
    EXPECT_FALSE(failures.Skip("http://127.0.0.1:9/x"));
    failures.Note("http://127.0.0.1:9/x", Failed(kErrCannotConnect));
    // AllFailed holds while no request has succeeded; one answer from any host clears it.
    EXPECT_TRUE(failures.AllFailed());
    failures.Note("http://msn.com/x", Answered(200));
    EXPECT_FALSE(failures.AllFailed());
    EXPECT_EQ(failures.Lines(),
              (std::vector<std::string>{"bing.com: could not resolve host, 90 requests",
                                        "127.0.0.1: connection refused, 2 requests"}));
    // 90 for the unresolved host plus 2 refusals makes 92.
    EXPECT_EQ(failures.Failed(), 92);
    EXPECT_EQ(failures.Succeeded(), 1);
}

TEST(HostFailuresTest, SummaryLine) {
    BatchOutcome outcome;
    outcome.added = 12;
    outcome.changed = 3;
    EXPECT_EQ(BatchSummaryText(outcome), "Done: 12 added, 3 changed, 0 deleted.");
    // A stopped batch begins with "Stopped" instead of "Done".
    outcome.stopped = true;
    // Four failing hosts, but the line names three and counts the rest as "1 more host".
    outcome.failures = {"a.com: HTTP 501, 5 requests", "b.com: connection reset, 2 requests",
                        "c.com: connection refused, 1 request", "d.com: HTTP 503, 1 request"};
    // allFailed adds the closing sentence.
    outcome.allFailed = true;
    EXPECT_EQ(BatchSummaryText(outcome),
              "Stopped: 12 added, 3 changed, 0 deleted. Failed: a.com: HTTP 501, 5 requests; "
              "b.com: connection reset, 2 requests; c.com: connection refused, 1 request; 1 "
              "more host. Every request failed.");
}

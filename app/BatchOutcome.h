#pragma once
// What one batch did, as its end reports it to the user.

#include <cstdint>
#include <string>
#include <vector>

struct BatchOutcome {
    bool stopped = false;    // ended by Stop
    std::int64_t added = 0;  // rows the batch's commands wrote into the tables
    std::int64_t changed = 0;
    std::int64_t deleted = 0;
    std::vector<std::string> failures;     // "host: why, N requests", most requests first
    bool allFailed = false;                // requests were made and every one failed
    std::vector<std::string> reports;      // what the jobs did (an import's counts), a line each
    std::vector<std::string> jobFailures;  // why a job did nothing (a list that cannot be read)
    std::string text;                      // BatchSummaryText of the above
};

// "Done: 12 added, 3 changed, 0 deleted." (or "Stopped: ..."), then, when hosts failed,
// " Failed: bing.com: could not resolve host, 90 requests; ..." (at most three hosts named,
// then how many more), and " Every request failed." when none succeeded.
std::string BatchSummaryText(const BatchOutcome& outcome);

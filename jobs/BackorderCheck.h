#pragma once
// The backorder service check that the link-popularity coordinator can run first: the domains
// of the start's work list asked about in batches of five, each answer marking or deleting
// its row.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/WorkList.h"

class BackorderClient;

struct BackorderOutcome {
    std::vector<std::string> available;  // "www." + name of every domain answered "Available"
};

struct BackorderCheckCalls {
    std::function<void(std::string_view command)> push;  // queues a string-stack command
    std::function<void()> step;                          // one progress step per batch
    const std::atomic<int>* stop = nullptr;  // set: no further call, and the one running ends
};

// Runs the check over `list` (taken to its end). `checkOnly`: mark SnapNamesReg 1 or 0;
// otherwise delete every domain not answered "Available". Available domains are collected
// only when `collect` is set (the coordinator has engines to measure them on).
BackorderOutcome RunBackorderCheck(WorkList& list, BackorderClient& client, bool checkOnly,
                                   bool collect, const BackorderCheckCalls& calls);

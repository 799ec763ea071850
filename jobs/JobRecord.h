#pragma once
// What a job is handed at its launch, and the state its batch shares.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "db/StFilter.h"
#include "db/WorkList.h"
#include "jobs/HostFailures.h"
#include "jobs/JobNotes.h"
#include "jobs/StCzdsRequest.h"
#include "jobs/StDropImport.h"
#include "jobs/StHarvestJob.h"
#include "jobs/StListingRequest.h"
#include "jobs/StPopularityJob.h"
#include "jobs/StZoneDiff.h"
#include "jobs/TableJobRequest.h"

// What one job is handed: none (job 10), the harvesting or popularity record, a filter
// (job 4), the listing request (job 8), an import's request, or the request of a check over
// the rows of a table (a TableJobRequest of its own kind); and, for the threads of one start
// that share their domains, that start's work list.
struct JobRecord {
    using Data = std::variant<std::monostate, std::unique_ptr<StHarvestJob>,
                              std::unique_ptr<StPopularityJob>, std::unique_ptr<StFilter>,
                              std::unique_ptr<StListingRequest>, std::unique_ptr<StDropImport>,
                              std::unique_ptr<StZoneDiff>, std::unique_ptr<StCzdsRequest>,
                              std::unique_ptr<TableJobRequest>>;

    JobRecord() = default;
    template <typename T>
    JobRecord(std::unique_ptr<T> record) : data(std::move(record)) {}
    template <typename T>
    JobRecord(std::unique_ptr<T> record, std::shared_ptr<WorkList> list)
        : data(std::move(record)), workList(std::move(list)) {}

    Data data;
    std::shared_ptr<WorkList> workList;
};

// Shared by the document and every job of one batch. A job of a batch that was stopped, or
// that belongs to a database the document has left, counts for nothing and writes nothing.
struct BatchState {
    std::atomic<int> stopped{0};  // set by Stop; aborts transfers in flight
    std::uint64_t epoch = 0;      // the database the batch was started on
    HostFailures failures;        // the outside world's failures, for the batch's summary
    JobNotes notes;               // what the jobs did, and why one did nothing

    // A host is crawled at most once per batch: true for the first claim of a host.
    bool ClaimHost(std::string_view host) {
        std::lock_guard lock(m_csHosts);
        return m_crawled.emplace(host).second;
    }

  private:
    std::mutex m_csHosts;
    std::unordered_set<std::string> m_crawled;
};

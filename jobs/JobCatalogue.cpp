/*
 * Holds the compile-time table that ties each JobType to its job class, log name, record
 * alternative and, for table checks, a preparation hook. Lookups scan that table, creation calls
 * the row's factory, and RecordFits checks a launch record against the row before a job reads it.
 */
#include "jobs/JobCatalogue.h"

#include <array>

#include "jobs/CAnalyzePages.h"
#include "jobs/CArchiveCheck.h"
#include "jobs/CCzdsImport.h"
#include "jobs/CDelSiteImport.h"
#include "jobs/CDropListImport.h"
#include "jobs/CFilterLinks.h"
#include "jobs/CLinksMonitor.h"
#include "jobs/CLinksPopular.h"
#include "jobs/CLinksRegAvail.h"
#include "jobs/CLinksUpdate.h"
#include "jobs/CRegSnapNames.h"
#include "jobs/CRegistryCheck.h"
#include "jobs/CSearchDomains.h"
#include "jobs/CSearchDomains2.h"
#include "jobs/CZoneDiffImport.h"
#include "jobs/StArchiveCheck.h"
#include "jobs/StCzdsRequest.h"
#include "jobs/StDropImport.h"
#include "jobs/StRegistryCheck.h"
#include "jobs/StZoneDiff.h"

namespace {

template <typename T>
std::unique_ptr<CJobThread> Make() {
    // One instantiation per job class gives each row a plain function pointer that builds a fresh
    // job.
    return std::make_unique<T>();
}

// One row of the catalogue: the job class `Job`, reading a `Record` (void: none).
template <typename Job, typename Record>
constexpr JobKind Row(JobType type, const char* name) {
    // RecordIndex is resolved at compile time, so a Record that is not an alternative of
    // JobRecord::Data stops the build at its static_assert.
    return JobKind{type, name, RecordIndex<Record>::value, Make<Job>};
}

// The request of a check over a table's rows, when `record` holds one of kind `Record`.
template <typename Record>
Record* RequestAs(const JobRecord::Data& record) {
    // Every table-check request is stored as the base TableJobRequest; dynamic_cast tells the
    // kinds apart and yields null for a request of another kind or for an empty pointer.
    const auto* held = std::get_if<std::unique_ptr<TableJobRequest>>(&record);
    return held != nullptr ? dynamic_cast<Record*>(held->get()) : nullptr;
}

template <typename Record>
bool HoldsAs(const JobRecord::Data& record) {
    return RequestAs<Record>(record) != nullptr;
}

template <typename Job, typename Record>
bool PrepareAs(JobRecord::Data& record, const ServicesConfig& services, std::string& error) {
    Record* request = RequestAs<Record>(record);
    if (request == nullptr) {
        // A mismatched record becomes an ordinary start failure with this message instead of
        // reaching Job::Prepare.
        error = "The job was handed no request of its kind";
        return false;
    }
    return Job::Prepare(*request, services, error);
}

// A variable template gives one static TableJob per job and request pair, so the pointer stored in
// a row stays valid for the program's lifetime.
template <typename Job, typename Record>
constexpr TableJob kTableJob{Job::kCheckedColumn, Job::kMaxThreads, PrepareAs<Job, Record>,
                             HoldsAs<Record>};

// A row for a check over the rows of a table (see TableJob).
template <typename Job, typename Record>
constexpr JobKind TableRow(JobType type, const char* name) {
    static_assert(std::is_base_of_v<TableJobRequest, Record>,
                  "the request of a check over a table's rows is a TableJobRequest");
    JobKind kind = Row<Job, Record>(type, name);
    kind.table = &kTableJob<Job, Record>;
    return kind;
}

using enum JobType;

constexpr std::array kCatalogue = {
    Row<CSearchDomains, StHarvestJob>(SearchEngine, "CSearchDomains"),
    Row<CSearchDomains2, StHarvestJob>(Crawl, "CSearchDomains2"),
    Row<CAnalyzePages, StHarvestJob>(PageTest, "CAnalyzePages"),
    Row<CFilterLinks, StFilter>(Filter, "CFilterLinks"),
    Row<CLinksRegAvail, StPopularityJob>(RegistrarCheck, "CLinksRegAvail"),
    Row<CRegSnapNames, StPopularityJob>(Popularity, "CRegSnapNames"),
    Row<CLinksPopular, StPopularityJob>(LinkCount, "CLinksPopular"),
    Row<CDelSiteImport, StListingRequest>(ListingImport, "CDelSiteImport"),
    Row<CLinksUpdate, StPopularityJob>(Update, "CLinksUpdate"),
    Row<CLinksMonitor, void>(Monitor, "CLinksMonitor"),
    TableRow<CRegistryCheck, StRegistryCheck>(RegistryCheck, "CRegistryCheck"),
    Row<CDropListImport, StDropImport>(DropListImport, "CDropListImport"),
    Row<CZoneDiffImport, StZoneDiff>(ZoneDiffImport, "CZoneDiffImport"),
    Row<CCzdsImport, StCzdsRequest>(CzdsImport, "CCzdsImport"),
    TableRow<CArchiveCheck, StArchiveCheck>(ArchiveCheck, "CArchiveCheck"),
};

}  // namespace

const JobKind* FindJobKind(JobType type) {
    // The scan runs in catalogue order and returns the first row with the type, so a repeated type
    // would be shadowed by its earlier row.
    for (const JobKind& kind : kCatalogue) {
        if (kind.type == type) {
            return &kind;
        }
    }
    return nullptr;
}

std::unique_ptr<CJobThread> CreateJob(JobType type) {
    const JobKind* kind = FindJobKind(type);
    return kind != nullptr ? kind->create() : nullptr;
}

bool RecordFits(const JobKind& kind, const JobRecord& record) {
    // Index 0 is the monostate, the record of a job that reads none, so such a job accepts any
    // record.
    if (kind.record == 0) {
        return true;
    }
    // All table checks share the TableJobRequest alternative, so the index test alone would
    // accept, say, an archive-check request for CRegistryCheck; holds rejects it first.
    if (kind.table != nullptr && !kind.table->holds(record.data)) {
        return false;
    }
    // Besides the right alternative, the held pointer must be non-null; the monostate branch
    // exists only so the lambda compiles for every alternative.
    return record.data.index() == kind.record &&
           std::visit(
               [](const auto& held) {
                   if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
                       return false;
                   } else {
                       return held != nullptr;
                   }
               },
               record.data);
}

#include "jobs/JobCatalogue.h"

#include <array>

#include "jobs/CAnalyzePages.h"
#include "jobs/CDelSiteImport.h"
#include "jobs/CFilterLinks.h"
#include "jobs/CLinksMonitor.h"
#include "jobs/CLinksPopular.h"
#include "jobs/CLinksRegAvail.h"
#include "jobs/CLinksUpdate.h"
#include "jobs/CRegSnapNames.h"
#include "jobs/CRegistryCheck.h"
#include "jobs/CSearchDomains.h"
#include "jobs/CSearchDomains2.h"

namespace {

template <typename T>
std::unique_ptr<CJobThread> Make() {
    return std::make_unique<T>();
}

template <typename T>
bool Holds(const JobRecord& record) {
    const auto* held = std::get_if<std::unique_ptr<T>>(&record.data);
    return held != nullptr && *held != nullptr;
}

using enum JobType;
using R = JobRecordKind;

constexpr std::array kCatalogue = {
    JobKind{SearchEngine, "CSearchDomains", R::Job, Make<CSearchDomains>},
    JobKind{Crawl, "CSearchDomains2", R::Job, Make<CSearchDomains2>},
    JobKind{PageTest, "CAnalyzePages", R::Job, Make<CAnalyzePages>},
    JobKind{Filter, "CFilterLinks", R::Filter, Make<CFilterLinks>},
    JobKind{RegistrarCheck, "CLinksRegAvail", R::Job, Make<CLinksRegAvail>},
    JobKind{Popularity, "CRegSnapNames", R::Job, Make<CRegSnapNames>},
    JobKind{LinkCount, "CLinksPopular", R::Job, Make<CLinksPopular>},
    JobKind{ListingImport, "CDelSiteImport", R::ListingRequest, Make<CDelSiteImport>},
    JobKind{Update, "CLinksUpdate", R::Job, Make<CLinksUpdate>},
    JobKind{Monitor, "CLinksMonitor", R::None, Make<CLinksMonitor>},
    JobKind{RegistryCheck, "CRegistryCheck", R::RegistryCheck, Make<CRegistryCheck>},
};

}  // namespace

const JobKind* FindJobKind(JobType type) {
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
    switch (kind.record) {
        case R::None:
            return true;
        case R::Job:
            return Holds<StJob>(record);
        case R::Filter:
            return Holds<StFilter>(record);
        case R::ListingRequest:
            return Holds<StListingRequest>(record);
        case R::RegistryCheck:
            return Holds<StRegistryCheck>(record);
    }
    return false;
}

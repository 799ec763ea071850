/*
 * Maps the type numbers 1 to 11 to newly built job objects, one switch case per class, and hands
 * the caller ownership through the unique pointer.
 */
#include "jobs/JobFactory.h"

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

std::unique_ptr<CJobThread> CreateJob(int type) {
    switch (type) {
        case 1:
            return std::make_unique<CSearchDomains>();
        case 2:
            return std::make_unique<CSearchDomains2>();
        case 3:
            return std::make_unique<CAnalyzePages>();
        case 4:
            return std::make_unique<CFilterLinks>();
        case 5:
            return std::make_unique<CLinksRegAvail>();
        case 6:
            return std::make_unique<CRegSnapNames>();
        case 7:
            return std::make_unique<CLinksPopular>();
        case 8:
            return std::make_unique<CDelSiteImport>();
        case 9:
            return std::make_unique<CLinksUpdate>();
        case 10:
            return std::make_unique<CLinksMonitor>();
        case 11:
            return std::make_unique<CRegistryCheck>();
        // Numbers outside 1 to 11, including 0 and negatives, fall here and yield null.
        default:
            return nullptr;
    }
}

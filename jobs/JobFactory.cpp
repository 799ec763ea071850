#include "jobs/JobFactory.h"

#include "jobs/CAnalyzePages.h"
#include "jobs/CDelSiteImport.h"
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
        case 8:
            return std::make_unique<CDelSiteImport>();
        default:
            return nullptr;
    }
}

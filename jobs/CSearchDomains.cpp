/*
 * Harvests one engine's result pages for a keyword. The engine's templates and paging start and
 * step come from the document. The first page is built from the form-encoded keyword. Up to nPages
 * more follow from the next-page template. Each page with a body is scanned against the job's
 * filters and handed off.
 */
#include "jobs/CSearchDomains.h"

#include "base/UrlEncoding.h"
#include "db/EngineRules.h"

void CSearchDomains::DoJob() {
    CInternetSession session(MakeSessionOptions(3000, 3000));
    if (Stopped()) {
        return;
    }
    const StHarvestJob& job = Job();
    int directory = 0;
    int xstart = 0;
    int xstep = 0;
    std::string site;
    std::string query;
    std::string queryNext;
    if (m_pDoc->GetEngineQuery(job.strEngine, directory, site, query, queryNext, xstart, xstep) !=
        0) {
        return;
    }
    if (job.strKeyword.empty()) {
        return;
    }
    const std::string keyword = FormEncode(job.strKeyword);
    const auto first = BuildKeywordQuery(query, keyword);
    if (!first) {
        return;
    }
    const HarvestFilters filters = Filters();
    constexpr std::string_view kReadFailed = " Exception in ReadString of CSearchDomains ";

    // The link count of the last page that had a body: paging goes on while it is not 0.
    int linkCount = 0;
    // A page that did not open or has no body leaves linkCount unchanged. After the first page
    // that is 0, so no paging follows.
    auto scanPage = [&](const PageResult& page) {
        if (!page.opened || FindBody(page.text) == std::string_view::npos) {
            return;
        }
        const PageScan scan = ScanResultPage(page.text, site, filters);
        linkCount = scan.linkCount;
        HandOff(scan);
    };

    scanPage(FetchPage(session, *first, kReadFailed));
    StepProgress(1);
    // Paging stops once a scanned page finds no links, when a next URL cannot be built, or on a
    // stop.
    for (int u = 0; u < job.nPages && linkCount != 0; ++u) {
        const auto next = BuildNextQuery(queryNext, keyword, xstart, xstep, u);
        if (!next || Stopped()) {
            break;
        }
        scanPage(FetchPage(session, *next, kReadFailed));
        StepProgress(1);
    }
}

/*
 * Crawls one host. It fetches the start page, follows at most one script redirect, and scans a
 * page with a body for linked hosts. While depth remains, it starts a shallower crawl sub-job for
 * each host the batch has not claimed. Found domains are handed off whether or not sub-jobs start.
 * Progress steps once per host, whatever the outcome.
 */
#include "jobs/CSearchDomains2.h"

#include "base/TextFind.h"

void CSearchDomains2::DoJob() {
    CInternetSession session(MakeSessionOptions(3000, 3000));
    if (Stopped()) {
        return;
    }
    const StHarvestJob& job = Job();
    const std::string base = "http://" + job.strStartAddress;
    std::string_view ownDomain = job.strStartAddress;
    if (text::StartsWith(ownDomain, "www.")) {
        ownDomain.remove_prefix(4);
    }
    const HarvestFilters filters = Filters();
    auto alreadyQueued = [this](std::string_view command) { return m_pDoc->IsQueued(command); };

    std::string redirect;
    // Two fetches at most. The second follows the first page's script redirect or, when the first
    // did not open, repeats the same address. A redirect found on the second page is not followed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const PageResult page = FetchPage(session, base + redirect,
                                          " Exception in ReadString of CSearchDomains2 ", false);
        if (!page.opened) {
            continue;  // the second fetch repeats the same address
        }
        if (FindBody(page.text) != std::string_view::npos) {
            const PageScan scan = ScanCrawlPage(page.text, ownDomain, filters, alreadyQueued);
            if (job.nPages > 0) {
                for (const std::string& host : scan.hosts) {
                    if (Stopped()) {
                        break;
                    }
                    // A host the batch has already claimed is skipped, however many pages link to
                    // it.
                    if (!m_pBatch->ClaimHost(host)) {
                        continue;  // crawled once in this batch already
                    }
                    auto crawl = std::make_unique<StHarvestJob>();
                    // The depth drops by one per level. A job with 2 starts children with 1, and
                    // those start children with 0, which scan and hand off but start none.
                    crawl->nPages = job.nPages - 1;
                    crawl->strStartAddress = host;
                    crawl->strKeyword = job.strKeyword;
                    crawl->strUrlIncluding = job.strUrlIncluding;
                    crawl->strUrlExcluding = job.strUrlExcluding;
                    crawl->strPageIncluding = job.strPageIncluding;
                    crawl->strPageExcluding = job.strPageExcluding;
                    LaunchSubJob(JobType::Crawl, std::move(crawl));
                }
            }
            HandOff(scan);
            break;
        }
        // A page without a body may still name a script redirect; with none, the crawl of this
        // host ends.
        const std::string target = ScriptRedirect(page.text);
        if (target.empty()) {
            break;
        }
        redirect = target;
    }
    StepProgress(1);
}

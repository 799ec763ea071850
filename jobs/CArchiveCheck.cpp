/*
 * Pops domains from the work list and, for each, reads the web archive's capture index for its
 * registrable domain page by page, adding every capture to an ArchiveSummary. Only a domain whose
 * last page ends with an empty resume key has its facts queued as one ArchiveFactsCommand; a
 * failed page, a parse error or running out of maxPages leaves it without facts. Prepare copies
 * the index URL and pace from the services configuration into the request, and DoJob sets that
 * pace on the shared rate limiter for the index host before any request.
 */
#include "jobs/CArchiveCheck.h"

#include "base/DateText.h"
#include "base/Log.h"
#include "db/ArchiveFacts.h"
#include "jobs/ArchiveCdx.h"
#include "jobs/DomainName.h"
#include "jobs/PoliteFetch.h"
#include "jobs/RateLimiter.h"
#include "jobs/ServicesConfig.h"
#include "jobs/StArchiveCheck.h"

namespace {

// Joins the per-year day counts as year:days pairs separated by commas, in perYear's order; an
// empty summary gives an empty text.
std::string YearsText(const ArchiveSummary& summary) {
    std::string text;
    for (const auto& [year, days] : summary.perYear) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(year) + ':' + std::to_string(days);
    }
    return text;
}

}  // namespace

// Always succeeds and leaves the error text untouched.
bool CArchiveCheck::Prepare(StArchiveCheck& request, const ServicesConfig& services, std::string&) {
    request.cdxUrl = services.ArchiveCdxUrl;
    request.perMinute = services.ArchivePerMinute;
    return true;
}

void CArchiveCheck::DoJob() {
    const StArchiveCheck* request = Record<StArchiveCheck>();
    // Without a request or an index URL nothing is fetched and no progress is given.
    if (request == nullptr || request->cdxUrl.empty()) {
        return;
    }
    CInternetSession session(MakeSessionOptions(1000, 3000));
    RateLimiter::Shared().SetRate(RateLimiter::HostKey(request->cdxUrl), request->perMinute);
    RetryPolicy policy;
    // The archive answers 429 with a Retry-After of a minute or more; waiting is cheaper than
    // being blocked for an hour.
    policy.longestRetryAfter = std::chrono::seconds(600);
    // The batch's stop flag, handed to GetPolitely so that its waits and transfers can end on a
    // stop.
    const std::atomic<int>* stop = &m_pBatch->stopped;

    WorkList& work = Work();
    while (!Stopped()) {
        const std::string domain = work.Pop();
        if (domain.empty()) {
            break;
        }
        // The registrable domain is queried when one can be found, otherwise the host part of the
        // entry.
        const std::string name = RegistrableDomain(domain).value_or(std::string(HostOf(domain)));
        ArchiveSummary summary;
        std::string resumeKey;
        bool complete = false;
        bool stopped = false;
        for (int page = 0; page < request->maxPages; ++page) {
            const std::string url = ArchiveCdxQueryUrl(request->cdxUrl, name, resumeKey);
            const PageResult answer = GetPolitely(session, url, {}, policy, stop, 64u << 20);
            if (answer.stopped) {
                stopped = true;
                break;
            }
            NoteRequest(url, answer);
            // Any answer that did not open, broke off while being read, or was not a 200 ends this
            // domain's pages without facts.
            if (!answer.opened || answer.readFailed || answer.status != 200) {
                WriteLog(
                    "Archive check failed", LOG_NO_VALUE,
                    domain + ": " +
                        (answer.opened ? "status " + std::to_string(answer.status) : answer.error));
                break;
            }
            const CdxPage parsed = ParseCdxJson(answer.text);
            if (!parsed.ok) {
                WriteLog("Archive check failed", LOG_NO_VALUE, domain + ": " + parsed.error);
                break;
            }
            for (const CdxCapture& capture : parsed.captures) {
                summary.Add(capture);
            }
            resumeKey = parsed.resumeKey;
            // An empty resume key marks the last page; a nonempty one goes into the next page's
            // query.
            if (resumeKey.empty()) {
                complete = true;
                break;
            }
        }
        // A domain interrupted by a stop gets no progress step either.
        if (stopped) {
            break;  // the domain stays as it was
        }
        if (complete) {
            PushStrStack(ArchiveFactsCommand({domain, summary.first, summary.last, summary.lastOk,
                                              summary.captures, YearsText(summary), IsoUtcNow()}));
        } else if (!resumeKey.empty()) {
            // Reached when maxPages ran out with a key pending, and also when a later page failed,
            // since resumeKey still holds the previous page's key; the partial summary is dropped.
            WriteLog("Archive check: more pages than followed", LOG_NO_VALUE, domain);
        }
        // One step per finished domain, whether its facts were queued or not.
        StepProgress(1);
    }
}

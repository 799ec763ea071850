#include "jobs/CLinksPopular.h"

#include <cstdint>
#include <optional>

#include "base/Log.h"
#include "db/EngineRules.h"
#include "db/QueueCommand.h"
#include "jobs/HostFailures.h"

namespace {

constexpr int kAttempts = 10;

const StEngine* FindEngine(const std::vector<StEngine>& table, std::string_view name) {
    for (const StEngine& engine : table) {
        if (engine.Name == name) {
            return &engine;
        }
    }
    return nullptr;
}

}  // namespace

void CLinksPopular::DoJob() {
    StPopularityJob* job = Record<StPopularityJob>();
    if (job == nullptr) {
        return;
    }
    const EngineTable table = m_pDoc->GetEngineTable();
    const std::vector<std::string>& names = job->pStrEngines;
    const int engines = static_cast<int>(names.size());
    if (!table || engines == 0) {
        return;
    }
    if (job->nEngineIndex < 0 || job->nEngineIndex >= engines) {
        job->nEngineIndex = 0;
    }
    // Whether the run measures link counts at all (a search engine with a link query): when it
    // does, a domain none of whose counts could be read has an unknown sum, not a sum of 0.
    bool countsAsked = false;
    for (const std::string& name : names) {
        const StEngine* engine = FindEngine(*table, name);
        countsAsked = countsAsked ||
                      (engine != nullptr && engine->Directory == 0 && !engine->QueryLinkTo.empty());
    }

    // Up to ten attempts to open a page, as long as another attempt may succeed (a time-out, a
    // reset, a 5xx answer; not a name that does not resolve or a refused connection); an
    // attempt that fails is logged with its number and the next follows at once. A host that
    // could not be resolved earlier in the batch is not asked and not logged again. Nothing
    // when all fail or the job is stopped.
    const auto fetch = [this](CInternetSession& session, const std::string& url,
                              const std::string& domain) -> std::optional<PageResult> {
        const std::string readFailed = domain + " Exception in ReadString of CLinksPopular ";
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            PageResult page = FetchPage(session, url, readFailed);
            if (page.stopped) {
                return std::nullopt;  // cut off by Stop: not a page to evaluate
            }
            if (page.opened) {
                return page;
            }
            if (page.skipped) {
                return std::nullopt;
            }
            WriteLog(domain + " attempt " + std::to_string(attempt), LOG_NO_VALUE, page.error);
            if (Stopped() || !RetryMaySucceed(page)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    };

    for (;;) {
        CInternetSession session(MakeSessionOptions(3000, 3000));
        if (Stopped()) {
            return;
        }
        const std::string domain = Work().Pop();
        if (domain.empty()) {
            return;
        }

        std::vector<QueueAssignment> counts;
        std::int64_t sum = 0;
        bool countRead = false;
        const auto append = [&counts](std::string_view name, std::int64_t value) {
            queue_command::AddCount(counts, name, value);
        };
        for (int k = 0; k < engines && !Stopped(); ++k) {
            job->nEngineIndex = job->nEngineIndex + 1 >= engines ? 0 : job->nEngineIndex + 1;
            const std::string& name = names[static_cast<std::size_t>(job->nEngineIndex)];
            const StEngine* engine = FindEngine(*table, name);
            if (engine == nullptr) {
                continue;
            }
            const bool directory = engine->Directory != 0;
            const std::string& templ = directory ? engine->QueryListed : engine->QueryLinkTo;
            if (templ.empty()) {
                continue;
            }
            const auto url = BuildDomainQuery(templ, name, domain);
            if (!url) {
                break;  // a template without "!K": the rest of the engines wait for the next domain
            }
            const auto page = fetch(session, *url, domain);
            if (!page) {
                continue;
            }
            if (directory) {
                append(name, ListedRule(page->text, engine->ListedSearchFor) != 0 ? 1 : 0);
                continue;
            }
            const auto digits = ResultCountRule(page->text, engine->SearchFor, engine->SearchForNum,
                                                engine->LinkToResPos);
            if (!digits) {
                continue;  // no body: not a result page
            }
            countRead = true;
            if (digits->empty()) {
                append(name, 0);
                continue;
            }
            // The integer of the leading digits, never the page's text: nothing a page holds can
            // reach the statement.
            const int count = LeadingNumber(*digits);
            append(name, count);
            sum += count;
        }

        // The sum decides a deletion only when it is known: some count was read, or the run
        // measures directories only and one of them answered. A domain cut short by Stop keeps
        // what was measured and is not deleted on a part of its sum.
        const bool sumKnown = countRead || (!countsAsked && !counts.empty());
        if (job->bDeleteLess != 0 && sumKnown && !Stopped() && sum < job->nDeleteLess) {
            PushStrStack(queue_command::Delete(domain));
        } else if (!counts.empty()) {
            PushStrStack(queue_command::SetCounts(domain, counts));
        }
        StepProgress(1);
    }
}

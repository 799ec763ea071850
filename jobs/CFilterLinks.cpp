#include "jobs/CFilterLinks.h"

#include "base/Log.h"
#include "db/DbResult.h"
#include "db/EngineRules.h"
#include "db/FilterRules.h"
#include "db/QueueCommand.h"
#include "jobs/HostFailures.h"
#include "jobs/RegistrarRules.h"
#include "jobs/SiteState.h"

namespace {

// Tries of an engine's listing page and of the registrar's page; the site itself is asked once.
constexpr int kAttempts = 10;

}  // namespace

void CFilterLinks::DoJob() {
    const StFilter* filter = Record<StFilter>();
    if (filter == nullptr) {
        return;
    }
    const std::string registrarBase =
        filter->EliminateRegistered != 0 ? m_pDoc->Services().RegistrarBase : std::string();
    const bool redirectChecked = (filter->RemoveStatus & kStateUrlRedirect) != 0;

    // The page of the first try that opened, trying again only while another try may succeed
    // (not for a name that does not resolve or a refused connection); open errors are not
    // logged.
    const auto fetchWithRetries = [this](CInternetSession& session, const std::string& url,
                                         const std::string& readError) {
        PageResult page;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            page = FetchPage(session, url, readError);
            if (page.opened || page.stopped || Stopped() || !RetryMaySucceed(page)) {
                break;
            }
        }
        return page;
    };

    while (!Stopped()) {
        const std::string domain = Work().Pop();
        if (domain.empty()) {
            return;
        }
        const std::string readError = domain + " Exception in ReadString of CFilterLinks ";
        CInternetSession session(MakeSessionOptions(1000, 1000));
        bool remove = false;
        bool untestable = false;  // an engine's listing template has no place for the domain

        // Listed in every chosen engine, or removed.
        for (const std::string& engine : filter->pStrEngines) {
            int directory = 0;
            std::string query;
            std::string searchFor;
            if (m_pDoc->GetListedQuery(engine, directory, query, searchFor) != DBR_OK) {
                return;  // an engine without a listing query: this thread filters no more
            }
            const std::optional<std::string> url = BuildDomainQuery(query, engine, domain);
            if (!url) {
                untestable = true;
                break;
            }
            const PageResult page = fetchWithRetries(session, *url, readError);
            if (page.stopped) {
                return;
            }
            // An engine that could not be reached gave no answer: that is no reason to drop
            // the domain, and the next engine may still have one.
            if (!page.opened) {
                continue;
            }
            if (ListedRule(page.text, searchFor) == 0) {
                remove = true;
                break;
            }
        }

        // The state of the site: one fetch of its home page, redirects seen as such.
        if (!untestable && !remove && filter->RemoveStatus != 0) {
            SessionOptions options = MakeSessionOptions(1000, 1000);
            options.followRedirects = false;
            CInternetSession site(options);
            const PageResult page = site.ReadPage("http://" + domain);
            if (page.stopped) {
                return;
            }
            // Only the redirect check reads the page; a break in it is logged as for engines.
            if (page.readFailed && redirectChecked && (page.status == 100 || page.status == 200)) {
                WriteLog(readError, LOG_NO_VALUE, page.error);
            }
            remove = SiteStateRemoves(SiteStateClass(page, redirectChecked), filter->RemoveStatus);
        }

        // Registered or not, by the registrar's availability page.
        if (!untestable && !remove && filter->EliminateRegistered != 0) {
            const std::optional<RegistrarName> name = SplitForRegistrar(domain);
            if (!name) {
                continue;  // no name to ask for: skipped, without a progress step
            }
            const PageResult page =
                fetchWithRetries(session, RegistrarUrl(registrarBase, *name), readError);
            if (page.stopped) {
                return;
            }
            // A registrar that could not be reached keeps the domain unmarked.
            if (page.opened) {
                if (RegistrarSaysAvailable(page.text, *name)) {
                    PushStrStack(queue_command::SetRegAvailable(domain, 1));
                } else {
                    remove = true;
                }
            }
        }

        if (remove) {
            PushStrStack(queue_command::Delete(domain));
        }
        StepProgress(1);
    }
}

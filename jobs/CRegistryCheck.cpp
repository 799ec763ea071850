/*
 * Checks each domain of the start's shared work list against the DNS and the registry's RDAP
 * server, and queues its facts as database commands. Prepare fills the request once per start, and
 * every thread's DoJob reads it. DoJob keeps a small local batch that refill tops up from the work
 * list. Domains needing no request are settled at once. The rest wait in asks and are asked about
 * in turn, picking the server the shared rate limiter lets through soonest. Every domain, settled
 * either way, passes through finish once.
 */
#include "jobs/CRegistryCheck.h"

#include <chrono>
#include <optional>
#include <vector>

#include "base/DateText.h"
#include "base/Log.h"
#include "db/DomainFacts.h"
#include "jobs/DnsScreen.h"
#include "jobs/DomainName.h"
#include "jobs/PoliteFetch.h"
#include "jobs/RateLimiter.h"
#include "jobs/RdapAnswer.h"
#include "jobs/RdapBootstrap.h"
#include "jobs/RdapBootstrapFiles.h"
#include "jobs/ServicesConfig.h"
#include "jobs/StRegistryCheck.h"

bool CRegistryCheck::Prepare(StRegistryCheck& request, const ServicesConfig& services,
                             std::string& error) {
    request.dnsServers = services.DnsServers;
    request.rdapPerMinute = services.RdapPerMinute;
    // Success means only that the bootstrap loaded; a null bootstrap leaves the loader's reason in
    // error.
    request.bootstrap = LoadRdapBootstrap(RdapSourcesOf(services), error);
    return request.bootstrap != nullptr;
}

void CRegistryCheck::DoJob() {
    const StRegistryCheck* request = Record<StRegistryCheck>();
    // With no bootstrap there is nothing to ask, so the thread returns without taking any domain
    // from the list.
    if (request == nullptr || !request->bootstrap) {
        return;
    }
    // The answer must come from the server the bootstrap names: a redirect elsewhere is not
    // followed (its 404 would prove nothing).
    SessionOptions options = MakeSessionOptions(1000, 1000);
    options.followRedirects = false;
    CInternetSession session(options);
    std::optional<DnsScreen> screen;
    if (request->dnsScreen) {
        DnsScreenOptions dnsOptions;
        dnsOptions.servers = request->dnsServers;
        // Half the time-out setting in milliseconds, at least 500: a setting of 3 gives 1500 ms,
        // and 0 gives 500.
        dnsOptions.timeoutMs = std::max(500, m_nTimeout * 1000 / 2);
        screen.emplace(dnsOptions);
        // A screen that is not ready is only logged; refill then leaves every verdict kNotAsked,
        // so every valid name goes to RDAP.
        if (!screen->Ready()) {
            WriteLog("DNS screen not available: " + screen->Error());
        }
    }
    RetryPolicy policy;
    const std::vector<std::string> headers = {"Accept: application/rdap+json, application/json"};
    const std::atomic<int>* stop = &m_pBatch->stopped;

    // Logs unknown statuses, queues the facts and, when the status decides it, RegAvailable.
    // RegAvailableFor returns a negative value when it does not. Each domain steps progress here
    // exactly once.
    auto finish = [&](const std::string& domain, const RdapFacts& facts) {
        if (facts.status == RegistryStatus::kUnknown) {
            WriteLog("Registry status unknown", LOG_NO_VALUE,
                     domain + ": " +
                         (facts.reason.empty() ? "the DNS contradicts a 404" : facts.reason));
        }
        PushStrStack(
            RegistryFactsCommand({domain, std::string(RegistryStatusText(facts.status)),
                                  facts.expires, facts.created, facts.registrar, IsoUtcNow()}));
        const int available = RegAvailableFor(facts.status);
        if (available >= 0) {
            PushStrStack(RegAvailableCommand(request->table, domain, available));
        }
        StepProgress(1);
    };
    // A domain waiting for its RDAP request, with its DNS verdict to combine with the answer and
    // the host key the rate limiter counts it under.
    struct Ask {
        std::string domain;
        DnsVerdict verdict;
        std::string url;
        std::string host;
    };
    std::vector<Ask> asks;
    WorkList& work = Work();
    bool exhausted = false;
    // Takes domains from the list until the thread holds kScreenBatch to ask about: screens a
    // group by DNS, settles what needs no request at once, keeps the others.
    auto refill = [&] {
        // Tops up only when fewer than half are held: with 32, it reads again once 15 or fewer
        // wait. Domains settled at once may keep it below 16, so it loops until the list ends.
        while (!exhausted && asks.size() < static_cast<std::size_t>(kScreenBatch) / 2 &&
               !Stopped()) {
            std::vector<std::string> domains;
            while (domains.size() + asks.size() < static_cast<std::size_t>(kScreenBatch)) {
                std::string domain = work.Pop();
                // An empty string marks the end of the list; the group gathered so far is still
                // handled.
                if (domain.empty()) {
                    exhausted = true;
                    break;
                }
                domains.push_back(std::move(domain));
            }
            std::vector<std::string> names(domains.size());
            for (std::size_t i = 0; i < domains.size(); ++i) {
                names[i] = RegistrableDomain(domains[i]).value_or(std::string());
            }
            std::vector<DnsVerdict> verdicts(domains.size(), DnsVerdict::kNotAsked);
            if (screen && screen->Ready() && !domains.empty()) {
                verdicts = screen->Screen(names, stop);
            }
            for (std::size_t i = 0; i < domains.size(); ++i) {
                RdapFacts facts;
                const std::string& name = names[i];
                if (name.empty()) {
                    facts.reason = "not a domain name";
                } else if (verdicts[i] == DnsVerdict::kDelegated && !request->details) {
                    facts.status = RegistryStatus::kRegistered;
                } else if (std::string url = request->bootstrap->DomainUrl(name); url.empty()) {
                    facts.reason = "no RDAP server for ." + std::string(TopLevelLabel(name));
                } else {
                    std::string host = RateLimiter::HostKey(url);
                    // Sets the configured per-minute rate for this server's host each time a
                    // domain for it is queued.
                    RateLimiter::Shared().SetRate(host, request->rdapPerMinute);
                    asks.push_back({domains[i], verdicts[i], std::move(url), std::move(host)});
                    // Skips finish: this domain is finished when its answer arrives.
                    continue;
                }
                finish(domains[i], facts);
            }
        }
    };
    refill();
    // The server that can take a request soonest goes first, so that a thread waits for a slow
    // server only when every server it holds names for is busy.
    while (!asks.empty() && !Stopped()) {
        auto next = asks.begin();
        auto soonest = RateLimiter::Shared().ReadyIn(next->host);
        // The scan ends at the first ask whose server is ready now. Otherwise it takes the
        // shortest wait: waits of 3 s, 1 s and 0 pick the third.
        for (auto it = asks.begin() + 1; it != asks.end() && soonest.count() > 0; ++it) {
            const auto ready = RateLimiter::Shared().ReadyIn(it->host);
            if (ready < soonest) {
                soonest = ready;
                next = it;
            }
        }
        // Moved out before the erase, which invalidates next.
        const Ask ask = std::move(*next);
        asks.erase(next);
        const PageResult page = GetPolitely(session, ask.url, headers, policy, stop);
        if (page.stopped) {
            // A stop leaves this and every held domain without facts or progress.
            break;  // the domain stays as it was
        }
        NoteRequest(ask.url, page);  // for the batch's summary of failed hosts
        RdapFacts facts;
        if (page.opened && !page.readFailed) {
            facts = ClassifyRdapAnswer(page.status, page.text);
        } else {
            facts.reason = page.error.empty() ? "no answer" : page.error;
        }
        // The DNS verdict can change the RDAP status, such as a 404 contradicted by DNS, which
        // finish logs as unknown.
        facts.status = CombineWithDns(facts.status, ask.verdict);
        finish(ask.domain, facts);
        // Refilling after each answer keeps the loop going until the list is exhausted and every
        // held domain is answered.
        refill();
    }
}

// The link scan of the harvesting jobs. Input: the engine's own site (or the crawl's own
// domain), the URL-including text, the URL-excluding text and a page-filter text, one per
// line, then the page.
//
// The scan is built for speed (searching on colons and dots, remembered marker positions, an
// ordered set for repeats); every result is compared with a plain walk over the same rules.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "db/QueueCommand.h"
#include "jobs/Extraction.h"
#include "jobs/RootZoneTld.h"

namespace {

using fuzz::Check;
constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kDelimiters = "/\"<> ';,:)(&%+?\\";

// The first "http://" or "https://" at or after `from`, with its length.
std::size_t PlainScheme(std::string_view page, std::size_t from, std::size_t& length) {
    const std::size_t http = page.find("http://", from);
    const std::size_t https = page.find("https://", from);
    if (https < http) {
        length = 8;
        return https;
    }
    length = 7;
    return http;
}

std::vector<std::string_view> PlainLinks(std::string_view page, std::size_t bodyPos) {
    std::vector<std::string_view> hosts;
    if (bodyPos >= page.size()) {
        return hosts;
    }
    std::size_t pos = std::min(bodyPos + 6, page.size());
    for (;;) {
        std::size_t length = 0;
        const std::size_t http = PlainScheme(page, pos, length);
        const std::size_t www = page.find("www.", pos);
        if (http == npos && www == npos) {
            break;
        }
        std::size_t cut;
        if (http == npos || http == pos) {
            cut = www != npos ? www : http + length;
        } else if (www == npos || www == pos) {
            cut = http + length;
        } else {
            cut = http < www ? http + length : www;
        }
        const std::size_t end = page.find_first_of(kDelimiters, cut);
        if (end == npos) {
            break;
        }
        if (end - cut >= 4) {
            hosts.push_back(page.substr(cut, end - cut));
        }
        pos = end + 1;
    }
    return hosts;
}

std::string_view PlainRegistrable(std::string_view candidate) {
    const std::size_t lastDot = candidate.rfind('.');
    if (lastDot == npos) {
        return candidate;
    }
    const std::size_t before = lastDot == 0 ? npos : candidate.find_last_of("./", lastDot - 1);
    return before == npos ? candidate : candidate.substr(before + 1);
}

bool PlainExcluded(std::string_view candidate) {
    return kExcludedDomains.find(PlainRegistrable(candidate)) != npos ||
           candidate.find(kExcludedPrefix1, 1) != npos ||
           candidate.find(kExcludedPrefix2, 1) != npos;
}

void CheckCandidateRules(std::string_view candidate) {
    const std::string_view domain = RegistrableDomain(candidate);
    Check(domain == PlainRegistrable(candidate));
    Check(fuzz::Within(domain, candidate) &&
          domain.data() + domain.size() == candidate.data() + candidate.size());
    Check(IsExcludedCandidate(candidate) == PlainExcluded(candidate));
}

bool Contains(std::string_view s, std::string_view what) {
    return s.find(what) != npos;
}

// A name ends in a top-level domain of the root zone, or is a dotted numeric address (its last
// label all digits).
bool PlainUnderRootZone(std::string_view host) {
    const std::string_view last = host.substr(host.rfind('.') + 1);
    const bool numeric = !last.empty() && std::all_of(last.begin(), last.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
    return numeric || HasRootZoneTld(host);
}

// The keyword job's (crawl false) or the crawl job's (crawl true) candidate checks, plainly.
PageScan PlainScan(std::string_view page, std::string_view site, const HarvestFilters& filters,
                   bool crawl, bool (*queued)(std::string_view)) {
    PageScan scan;
    const std::size_t body = FindBody(page);
    if (body == npos) {
        return scan;
    }
    const std::vector<std::string_view> hosts = PlainLinks(page, body);
    scan.linkCount = static_cast<int>(hosts.size());
    for (const std::string_view host : hosts) {
        if (!Contains(host, ".")) {
            continue;
        }
        const std::string candidate = "http://" + std::string(host);
        if (crawl) {
            if (Contains(host, site) || (queued && queued("A" + std::string(host)))) {
                continue;
            }
        } else if (Contains(candidate, site)) {
            continue;
        }
        if (PlainExcluded(candidate) || !PlainUnderRootZone(host) ||
            (!filters.urlIncluding.empty() && !Contains(candidate, filters.urlIncluding)) ||
            (!filters.urlExcluding.empty() && Contains(candidate, filters.urlExcluding)) ||
            Contains(scan.found, candidate)) {
            continue;
        }
        scan.found += candidate + ",";
        scan.hosts.emplace_back(host);
        if (!filters.HasPageFilter()) {
            scan.pushes.push_back("A" + std::string(host));
        }
    }
    return scan;
}

void CheckSame(const PageScan& got, const PageScan& want) {
    Check(got.linkCount == want.linkCount);
    Check(got.found == want.found);
    Check(got.hosts == want.hosts);
    Check(got.pushes == want.pushes);
    // Every queued command reads back as the insert of its host, and is written again as it
    // was queued.
    for (std::size_t i = 0; i < got.pushes.size() && i < got.hosts.size(); ++i) {
        const auto parsed = ParseQueueCommand(got.pushes[i]);
        Check(parsed && parsed->kind == QueueCommand::Kind::Insert &&
              parsed->domain == got.hosts[i] && FormatQueueCommand(*parsed) == got.pushes[i]);
    }
}

// A stand-in for the work list: some hosts count as queued already.
bool QueuedByLength(std::string_view command) {
    return command.size() % 3 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::AsText(data, size);
    const std::string_view site = fuzz::TakeLine(rest);
    HarvestFilters filters;
    filters.urlIncluding = fuzz::TakeLine(rest);
    filters.urlExcluding = fuzz::TakeLine(rest);
    filters.pageIncluding = fuzz::TakeLine(rest);
    const std::string_view page = rest;

    const std::size_t body = FindBody(page);
    Check(body == npos ||
          (body > 0 && (page.substr(body, 5) == "<body" || page.substr(body, 5) == "<BODY")));

    std::vector<std::string_view> hosts;
    const int links = ScanLinks(page, body, [&](std::string_view host) {
        Check(fuzz::Within(host, page));
        Check(host.size() >= 4 && host.find_first_of(kDelimiters) == npos);
        hosts.push_back(host);
    });
    Check(links == static_cast<int>(hosts.size()));
    Check(hosts == PlainLinks(page, body));
    Check(ScanLinks(page, page.size(), nullptr) == 0);

    for (const std::string_view host : hosts) {
        CheckCandidateRules("http://" + std::string(host));
    }
    CheckCandidateRules(site);
    CheckCandidateRules(filters.urlIncluding);

    CheckSame(ScanResultPage(page, site, filters), PlainScan(page, site, filters, false, nullptr));
    CheckSame(ScanCrawlPage(page, site, filters, QueuedByLength),
              PlainScan(page, site, filters, true, QueuedByLength));
    CheckSame(ScanCrawlPage(page, site, filters, nullptr),
              PlainScan(page, site, filters, true, nullptr));
    return 0;
}

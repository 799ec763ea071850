#pragma once
// Cutting candidate domains out of fetched pages. Pure functions over the page text (the page
// with its line breaks removed); every match is a case-sensitive byte comparison. The tests of
// the page-test job are in PageContent.h.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/PageContent.h"

// The excluded-domain string: the engines' own domains, the listing site and a reference site,
// then advertising servers, content-delivery networks, portals, a search engine and a shop.
extern const std::string_view kExcludedDomains;
// Two numeric address prefixes (two IPv4 octets with their dots) whose links are dropped.
extern const std::string_view kExcludedPrefix1;
extern const std::string_view kExcludedPrefix2;

// Offset of "<body" (or, only when that is absent, "<BODY"); npos when neither occurs or the
// tag is at offset 0 (such a page has no body).
std::size_t FindBody(std::string_view page);

// The last two dot-separated labels of a candidate ("http://" + host).
std::string_view RegistrableDomain(std::string_view candidate);

// True when the candidate's registrable domain occurs in kExcludedDomains, or the candidate
// holds one of the two excluded prefixes after its first character.
bool IsExcludedCandidate(std::string_view candidate);

// The user's four harvesting filters.
struct HarvestFilters {
    std::string_view urlIncluding{};
    std::string_view urlExcluding{};
    std::string_view pageIncluding{};
    std::string_view pageExcluding{};
    bool HasPageFilter() const { return !pageIncluding.empty() || !pageExcluding.empty(); }
};

// Calls `onHost` for every link of the body that has a host of 4 characters or more, in page
// order, and returns how many there were (the page's link count). Links begin with "http://",
// "https://" or "www."; the host ends at the first of the 16 delimiters.
// `bodyPos` is FindBody's answer (npos, or an offset past the end, yields no links).
int ScanLinks(std::string_view page, std::size_t bodyPos,
              const std::function<void(std::string_view host)>& onHost);

// Result of scanning one page for a harvesting job.
struct PageScan {
    int linkCount = 0;
    std::string found;                // accepted candidates, each followed by ","
    std::vector<std::string> hosts;   // accepted hosts, in page order (the crawl's new hosts)
    std::vector<std::string> pushes;  // "A" + host commands to queue now (no page filter)
};

// The link scan of a keyword job: candidate checks against the engine's own `site`, the
// excluded domains and prefixes, the URL filters and the found list of this page.
PageScan ScanResultPage(std::string_view page, std::string_view site,
                        const HarvestFilters& filters);

// The link scan of a crawl job: hosts that contain the start address's own domain, or whose
// "A" + host command `alreadyQueued` reports, are dropped before the checks of the keyword job.
PageScan ScanCrawlPage(std::string_view page, std::string_view ownDomain,
                       const HarvestFilters& filters,
                       const std::function<bool(std::string_view command)>& alreadyQueued);

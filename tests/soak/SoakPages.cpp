/*
 * Builds every answer of the soak's web from the generator the caller passes in, so the pages vary
 * per call yet repeat with the seed. RouteOf sorts a request into one of five routes by host and
 * path prefix, and Make hands it to one page builder per route. Result pages and site pages fill
 * themselves with links from Link, which mixes fresh hosts from Candidate with known domains and
 * engine hosts, in several HTML and plain-text forms. ResultPage also records probe keywords under
 * a mutex, so SeenProbes can report them from another thread.
 */
#include "SoakPages.h"

#include <algorithm>
#include <array>

namespace {

// Word stems for candidate hosts; with kNumbersPerWord they give 10 × 400 = 4000 name stems per
// zone, few enough that harvests meet the same domains again.
constexpr std::array<std::string_view, 10> kWords = {
    "amber", "birch", "cobalt", "delta", "ember", "fjord", "garnet", "harbor", "indigo", "juniper"};
// Zones with their weights: the filter's zone list keeps some and drops others.
constexpr std::array<std::string_view, 6> kZones = {".com",   ".net", ".org",
                                                    ".co.uk", ".de",  ".info"};
// Relative weights for kZones, in the same order, fed to a discrete_distribution in Candidate;
// they sum to 100, so ".com" comes out 45% of the time and ".info" 5%.
constexpr std::array<int, 6> kZoneWeights = {45, 15, 15, 10, 10, 5};
// Numbers per word: small enough that harvests meet the same domains again.
constexpr int kNumbersPerWord = 400;

// Uniform over the closed range [lo, hi], both ends included; a fresh distribution each call keeps
// no state beyond rng.
int Pick(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Pick gives 0..99, so 0 percent is never true and 100 is always true.
bool Chance(std::mt19937& rng, int percent) {
    return Pick(rng, 0, 99) < percent;
}

// The value of `name` in the query part of a path ("...?a=1&name=value&..."), up to the next "&".
std::string_view QueryValue(std::string_view pathAndQuery, std::string_view name) {
    // With no '?' there is no query, and the empty view comes back, just as it does when the name
    // is absent.
    const std::size_t question = pathAndQuery.find('?');
    if (question == std::string_view::npos) {
        return {};
    }
    std::string_view query = pathAndQuery.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        // An item matches only when the name is followed directly by '=', so "q" does not match
        // "qq=1" or a bare "q"; for "/search?q=cobalt&first=11" and name "q" this yields "cobalt".
        if (item.size() > name.size() && item.substr(0, name.size()) == name &&
            item[name.size()] == '=') {
            return item.substr(name.size() + 1);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string Html(const std::string& inner) {
    return "<html><head><title>page</title></head>\n<body>\n" + inner + "\n</body></html>\n";
}

// Inserts a comma every three digits, counting from the right. For 1234567 (7 digits), i takes the
// values 4 and then 1, which gives "1,234,567". Working from the right end first keeps the
// positions still to come valid.
std::string Thousands(long long value) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

}  // namespace

const char* WebRouteName(WebRoute route) {
    switch (route) {
        case WebRoute::kSearch:
            return "result pages";
        case WebRoute::kLinkCount:
            return "link counts";
        case WebRoute::kListed:
            return "listings";
        case WebRoute::kRegistrar:
            return "registrar";
        case WebRoute::kSite:
            return "sites";
    }
    return "?";
}

SoakPages::SoakPages(std::vector<std::string> engineHosts, std::vector<std::string> knownDomains)
    : engineHosts_(std::move(engineHosts)), knownDomains_(std::move(knownDomains)) {}

// The registrar host is checked first. An engine host is routed by the prefix of its path.
// Anything else is a site, and so is an engine path with none of the three prefixes.
WebRoute SoakPages::RouteOf(std::string_view host, std::string_view pathAndQuery) const {
    if (host == kRegistrarHost) {
        return WebRoute::kRegistrar;
    }
    if (std::find(engineHosts_.begin(), engineHosts_.end(), host) != engineHosts_.end()) {
        // rfind(x, 0) == 0 is a starts-with test, so "/search?q=x" routes here as well.
        if (pathAndQuery.rfind("/search", 0) == 0) {
            return WebRoute::kSearch;
        }
        if (pathAndQuery.rfind("/link", 0) == 0) {
            return WebRoute::kLinkCount;
        }
        if (pathAndQuery.rfind("/listed", 0) == 0) {
            return WebRoute::kListed;
        }
    }
    return WebRoute::kSite;
}

WebPage SoakPages::Make(WebRoute route, std::string_view /*host*/, std::string_view pathAndQuery,
                        std::mt19937& rng) {
    switch (route) {
        case WebRoute::kSearch:
            return ResultPage(pathAndQuery, rng);
        case WebRoute::kLinkCount:
            return CountPage(rng);
        case WebRoute::kListed:
            return ListedPage(rng);
        case WebRoute::kRegistrar:
            return RegistrarPage(pathAndQuery, rng);
        case WebRoute::kSite:
            return SitePage(pathAndQuery, rng);
    }
    return {};
}

std::string SoakPages::Candidate(std::mt19937& rng) const {
    std::discrete_distribution<int> zone(kZoneWeights.begin(), kZoneWeights.end());
    std::string host = Chance(rng, 70) ? "www." : "";
    host += kWords[static_cast<std::size_t>(Pick(rng, 0, kWords.size() - 1))];
    host += std::to_string(Pick(rng, 0, kNumbersPerWord - 1));
    host += kZones[static_cast<std::size_t>(zone(rng))];
    return host;
}

std::string SoakPages::Link(std::mt19937& rng) const {
    std::string host;
    // 8% of links name a domain the tables already hold, when there are any. Of the rest, 4% point
    // at an engine host and the others at a fresh candidate.
    if (!knownDomains_.empty() && Chance(rng, 8)) {
        host = knownDomains_[static_cast<std::size_t>(Pick(rng, 0, knownDomains_.size() - 1))];
    } else if (Chance(rng, 4)) {
        // Links to the engines themselves are dropped by the harvest.
        host = engineHosts_[static_cast<std::size_t>(Pick(rng, 0, engineHosts_.size() - 1))];
    } else {
        host = Candidate(rng);
    }
    // Six outcomes map to four forms. Cases 0 to 2 each come 1 time in 6, and the default takes 3,
    // 4 and 5, so half of the links are the plain http anchor. Form 1 is bare text with no anchor
    // at all.
    switch (Pick(rng, 0, 5)) {
        case 0:
            return "<a href=\"https://" + host + "/\">secure</a>";
        case 1:
            return "<p>see " + host + " for more</p>";
        case 2:
            return "<a href='http://" + host + "/page?id=" + std::to_string(Pick(rng, 1, 99)) +
                   "'>page</a>";
        default:
            return "<p><a href=\"http://" + host + "/\">a result</a></p>";
    }
}

WebPage SoakPages::ResultPage(std::string_view pathAndQuery, std::mt19937& rng) {
    // The probe is recorded before any fault choice, so even an answer without a body counts as
    // the engine having been asked.
    const std::string keyword(QueryValue(pathAndQuery, "q"));
    if (keyword.rfind(kProbePrefix, 0) == 0) {
        std::lock_guard lock(probesMutex_);
        probes_.insert(keyword);
    }
    if (Chance(rng, 6)) {
        return {200, "<html><head><title>no body here</title></head></html>\n"};
    }
    // Now and then a page without links ends the paging of its engine.
    const int links = Chance(rng, 10) ? 0 : Pick(rng, 4, 18);
    std::string inner = "<h1>Results for " + keyword + "</h1>\n";
    for (int i = 0; i < links; ++i) {
        inner += Link(rng) + "\n";
    }
    return {200, Html(inner)};
}

WebPage SoakPages::CountPage(std::mt19937& rng) const {
    // Ten forms: 0 has no body tag, 1 has no count, 2 has numbers too long for any counter, and 3
    // through 9 (70%) carry a well-formed count.
    const int form = Pick(rng, 0, 9);
    if (form == 0) {
        return {200, "Results: 12 without any body tag\n"};
    }
    if (form == 1) {
        return {200, Html("<p>No count on this page</p>")};
    }
    if (form == 2) {
        // Far more digits than any counter holds.
        return {200, Html("<p>Results: 98765432109876543210 of about 99999999999999999999 "
                          "Page 77777777777777</p>")};
    }
    // A quarter of the counts are single digits, the rest lie between 10 and 2,000,000. The page
    // shows the count with commas, count/3 after "of about", and count%97 after "Page". For
    // 1234567 that gives "1,234,567", "411522" and "48", so each of the three markers reads a
    // different number.
    const long long count = Pick(rng, 0, 3) == 0 ? Pick(rng, 0, 9) : Pick(rng, 10, 2000000);
    return {200, Html("<p>Results: " + Thousands(count) + " links, of about " +
                      std::to_string(count / 3) + " pages, Page " + std::to_string(count % 97) +
                      "</p>")};
}

WebPage SoakPages::ListedPage(std::mt19937& rng) const {
    if (Chance(rng, 60)) {
        return {200, Html("<p>Listed: Category Regional</p>")};
    }
    return {200, Html("<p>No results for that site</p>")};
}

WebPage SoakPages::RegistrarPage(std::string_view pathAndQuery, std::mt19937& rng) const {
    const std::string domain = std::string(QueryValue(pathAndQuery, "SLD")) + "." +
                               std::string(QueryValue(pathAndQuery, "TLD"));
    // 65% of answers are "available", with the domain in a hidden form field; the rest say it is
    // taken. Without SLD or TLD the domain is just the other part around a ".".
    if (Chance(rng, 65)) {
        return {200, Html("<form><input type=\"hidden\" name=\"domain\" value=\"" + domain +
                          "\"><p>is available</p></form>")};
    }
    return {200, Html("<p>" + domain + " is taken</p>")};
}

WebPage SoakPages::SitePage(std::string_view pathAndQuery, std::mt19937& rng) const {
    // 7% of sites answer with a script redirect to /moved.html. The check for "moved" keeps that
    // target page from redirecting again.
    if (pathAndQuery.find("moved") == std::string_view::npos && Chance(rng, 7)) {
        return {200,
                "<html><head><script>document.location=\"/moved.html\";</script></head></html>\n"};
    }
    std::string inner = "<p>";
    // Half of the sites mention "vintage" and one in five say "closed", the words that a search's
    // page-including and page-excluding filters look for.
    inner += Chance(rng, 50) ? "Fine vintage parts" : "Parts and more";
    inner += Chance(rng, 20) ? ", shop closed</p>\n" : "</p>\n";
    const int links = Pick(rng, 0, 9);
    for (int i = 0; i < links; ++i) {
        inner += Link(rng) + "\n";
    }
    return {200, Html(inner)};
}

// Hands back a copy taken under the lock, so the caller can walk it while engines keep recording.
std::set<std::string> SoakPages::SeenProbes() const {
    std::lock_guard lock(probesMutex_);
    return probes_;
}

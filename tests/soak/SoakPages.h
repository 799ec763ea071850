#pragma once
// The proper pages of the soak's web: engine result pages full of candidate domains, link-count
// and listing pages, the registrar's availability page and the pages of candidate sites. Every
// choice comes from the generator the caller hands in, so one seed gives one kind of web.

#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What kind of address a request was for.
enum class WebRoute { kSearch, kLinkCount, kListed, kRegistrar, kSite };
inline constexpr int kWebRoutes = 5;
const char* WebRouteName(WebRoute route);

// One answer: status, body and its type.
struct WebPage {
    int status = 200;
    std::string body;
    std::string contentType = "text/html";
};

class SoakPages {
  public:
    // `engineHosts`: the hosts the engines' templates name; `knownDomains`: domains that result
    // pages mention now and then besides fresh candidates (rows the tables already hold).
    SoakPages(std::vector<std::string> engineHosts, std::vector<std::string> knownDomains);

    static constexpr std::string_view kRegistrarHost = "registrar.soak";
    // Keywords of searches that must never reach an engine start with this.
    static constexpr std::string_view kProbePrefix = "probe";
    // Paths that always answer with a redirect to their twin: a loop no client gets out of.
    static constexpr std::string_view kLoopMark = "soakloop";

    WebRoute RouteOf(std::string_view host, std::string_view pathAndQuery) const;
    WebPage Make(WebRoute route, std::string_view host, std::string_view pathAndQuery,
                 std::mt19937& rng);

    // A fresh candidate host such as "www.cobalt123.co.uk".
    std::string Candidate(std::mt19937& rng) const;

    // Probe keywords some engine was asked for.
    std::set<std::string> SeenProbes() const;

  private:
    WebPage ResultPage(std::string_view pathAndQuery, std::mt19937& rng);
    WebPage CountPage(std::mt19937& rng) const;
    WebPage ListedPage(std::mt19937& rng) const;
    WebPage RegistrarPage(std::string_view pathAndQuery, std::mt19937& rng) const;
    WebPage SitePage(std::string_view pathAndQuery, std::mt19937& rng) const;
    // One link to a candidate (or now and then to a known domain), in one of the forms pages use.
    std::string Link(std::mt19937& rng) const;

    std::vector<std::string> engineHosts_;
    std::vector<std::string> knownDomains_;
    mutable std::mutex probesMutex_;
    std::set<std::string> probes_;
};

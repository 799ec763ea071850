#pragma once
// Which RDAP server answers for a domain: IANA's bootstrap file for the DNS (the RFC 9224
// layout) plus a table of servers for the top-level domains that file lacks.

#include <map>
#include <string>
#include <string_view>

class RdapBootstrap {
  public:
    // Reads a bootstrap file ({"services": [[["tld", ...], ["https://base/", ...]], ...]}).
    // The first https base of each entry is kept (http when it has no https one). False, with
    // the reason in `error`, for text that is not such a file; entries read before stay.
    bool AddBootstrapJson(std::string_view json, std::string& error);

    // Adds "tld=base-url" pairs separated by commas or line breaks ("#" starts a comment
    // line); a later pair for a label replaces an earlier one, and so replaces the bootstrap
    // file's server. Returns how many pairs were taken; pairs without "=" or a URL are skipped.
    int AddServers(std::string_view pairs);

    // The base URL (ending in "/") of the server for `domain`, by the longest matching run of
    // labels from the right ("example.co.uk" looks for "co.uk", then "uk"); empty for none.
    std::string ServerFor(std::string_view domain) const;

    // The query URL for a domain: base + "domain/" + name. Empty when no server answers for it.
    std::string DomainUrl(std::string_view domain) const;

    std::size_t size() const { return servers_.size(); }

  private:
    std::map<std::string, std::string, std::less<>> servers_;  // label(s) -> base URL
};

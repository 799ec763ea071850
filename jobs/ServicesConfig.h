#pragma once
// services.ini in the install folder: the addresses and credentials of the outside services
// that the program talks to besides the engines (their templates are rows of the database).

#include <string>
#include <string_view>

struct ServicesConfig {
    std::string RegistrarBase = "https://www.godaddy.com/";  // scheme, host, optional port, "/"
    std::string ListingHost = "www.expireddomains.net";      // host, optional ":port"
    std::string BackorderUrl = "https://backorder.invalid/soap";
    std::string BackorderLogin;
    std::string BackorderPassword;
    std::string ShopBase = "https://www.godaddy.com/";
    std::string WhoisBase = "https://www.whois.com/";
    std::string RegistrarHome = "https://www.godaddy.com/";
    // The registry check: IANA's bootstrap file (a URL or a file path), extra "tld=base-url"
    // pairs (comma-separated), the DNS servers of the screen ("ip[:port]" list; empty: the
    // system's resolver) and the pace of requests to each RDAP server.
    std::string RdapBootstrap = "https://data.iana.org/rdap/dns.json";
    std::string RdapServers;
    std::string DnsServers;
    int RdapPerMinute = 60;
    // The pace of requests to any other host; 0: not paced (Retry-After is honoured always).
    int DefaultPerMinute = 0;
    // ICANN's zone-file service: the account, its sign-in endpoint and the service's base.
    std::string CzdsUser;
    std::string CzdsPassword;
    std::string CzdsAuthUrl = "https://account-api.icann.org/api/authenticate";
    std::string CzdsApiUrl = "https://czds-api.icann.org";
    // The archive check: the web archive's capture index (CDX server) and its pace; the
    // archive blocks clients that ignore its 429s, for an hour and more.
    std::string ArchiveCdxUrl = "http://web.archive.org/cdx/search/cdx";
    int ArchivePerMinute = 30;
    // The web graph: the publisher's list of releases, and the folder of the releases' files
    // (`signals import` without a file takes the newest release's ranks from there).
    std::string WebGraphInfoUrl = "https://index.commoncrawl.org/graphinfo.json";
    std::string WebGraphDataUrl = "https://data.commoncrawl.org/projects/hyperlinkgraph/";
    // Pages may send the program to loopback, private and link-local addresses (an intranet,
    // or a test's servers on 127.0.0.1). Off by default: "AllowPrivateAddresses=1" turns it on.
    bool AllowPrivateAddresses = false;
};

// The [Services] section of INI text; keys that are missing keep their defaults.
ServicesConfig ParseServicesIni(std::string_view text);
// Reads the file; a missing or unreadable file gives the defaults.
ServicesConfig LoadServicesConfig(const std::string& path);
// The text of a services.ini holding the given values.
std::string FormatServicesIni(const ServicesConfig& config);

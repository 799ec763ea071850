/*
 * Reads and writes the [Services] section of services.ini as a ServicesConfig. ParseServicesIni
 * walks the text line by line and tracks whether it is inside [Services]. It maps each known key
 * through tables of member pointers: string keys are stored as written, counts only when they are
 * whole numbers of zero or more. LoadServicesConfig feeds a file's text to the parser, and
 * FormatServicesIni writes every field back under one [Services] header with a comment line above
 * each group.
 */
#include "jobs/ServicesConfig.h"
#include "base/PlainText.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {}  // namespace

// Starts from a default-constructed config, so a key that is absent, unknown or outside [Services]
// keeps its default.
ServicesConfig ParseServicesIni(std::string_view text) {
    ServicesConfig config;
    // Each entry pairs a key name with a pointer to the string member it fills, so one loop serves
    // every string key.
    struct Key {
        std::string_view name;
        std::string ServicesConfig::*field;
    };
    static const Key keys[] = {
        {"RegistrarBase", &ServicesConfig::RegistrarBase},
        {"ListingHost", &ServicesConfig::ListingHost},
        {"BackorderUrl", &ServicesConfig::BackorderUrl},
        {"BackorderLogin", &ServicesConfig::BackorderLogin},
        {"BackorderPassword", &ServicesConfig::BackorderPassword},
        {"ShopBase", &ServicesConfig::ShopBase},
        {"WhoisBase", &ServicesConfig::WhoisBase},
        {"RegistrarHome", &ServicesConfig::RegistrarHome},
        {"RdapBootstrap", &ServicesConfig::RdapBootstrap},
        {"RdapServers", &ServicesConfig::RdapServers},
        {"DnsServers", &ServicesConfig::DnsServers},
        {"CzdsUser", &ServicesConfig::CzdsUser},
        {"CzdsPassword", &ServicesConfig::CzdsPassword},
        {"CzdsAuthUrl", &ServicesConfig::CzdsAuthUrl},
        {"CzdsApiUrl", &ServicesConfig::CzdsApiUrl},
        {"ArchiveCdxUrl", &ServicesConfig::ArchiveCdxUrl},
        {"WebGraphInfoUrl", &ServicesConfig::WebGraphInfoUrl},
        {"WebGraphDataUrl", &ServicesConfig::WebGraphDataUrl},
    };
    struct NumberKey {
        std::string_view name;
        int ServicesConfig::*field;
    };
    // These keys go to int members and pass the number check below.
    static const NumberKey numbers[] = {
        {"RdapPerMinute", &ServicesConfig::RdapPerMinute},
        {"DefaultPerMinute", &ServicesConfig::DefaultPerMinute},
        {"ArchivePerMinute", &ServicesConfig::ArchivePerMinute},
    };
    bool inServices = false;
    while (!text.empty()) {
        // Lines are split on '\n' only; the trimmed remainder becomes the next text.
        const auto end = text.find('\n');
        std::string_view line = TrimBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A comment must start the trimmed line; a ';' later in a line stays part of the value.
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        // Only the exact header "[Services]" switches matching on, so keys after any other header
        // are ignored until it returns.
        if (line.front() == '[') {
            inServices = line == "[Services]";
            continue;
        }
        // The split is at the first '=', so a value may itself hold '=', as URL queries do.
        const auto eq = line.find('=');
        if (!inServices || eq == std::string_view::npos) {
            continue;
        }
        const std::string_view name = TrimBlanks(line.substr(0, eq));
        const std::string_view value = TrimBlanks(line.substr(eq + 1));
        // A key that appears twice ends with the later line's value.
        for (const Key& key : keys) {
            if (key.name == name) {
                config.*key.field = std::string(value);
            }
        }
        for (const NumberKey& key : numbers) {
            int number = 0;
            // "12abc" fails the end check, and "-5" fails the sign check. In each case the field
            // keeps its previous value.
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // A value that is not a whole number of zero or more keeps the default.
            if (key.name == name && ec == std::errc() && end == value.data() + value.size() &&
                number >= 0) {
                config.*key.field = number;
            }
        }
        // Only "1", "true" or "yes" set it; any other value, "TRUE" included, sets it false.
        if (name == "AllowPrivateAddresses") {
            config.AllowPrivateAddresses = value == "1" || value == "true" || value == "yes";
        }
    }
    return config;
}

// A missing or unreadable file yields the defaults, the same as an empty file.
ServicesConfig LoadServicesConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return ServicesConfig();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseServicesIni(text.str());
}

// Every field goes on its own line under one [Services] header, so parsing the result restores the
// same values, as long as no value contains a line break or outer blanks, which parsing would
// split or trim.
std::string FormatServicesIni(const ServicesConfig& config) {
    std::string text;
    text += "; Addresses and credentials of the outside services Kestrova talks to.\n";
    text += "; A key that is missing takes its default.\n";
    text += "[Services]\n";
    text += "; Registrar availability page: scheme, host, optional port and the closing \"/\".\n";
    text += "RegistrarBase=" + config.RegistrarBase + "\n";
    text += "; Deleted-domains listing site: host and optional \":port\".\n";
    text += "ListingHost=" + config.ListingHost + "\n";
    text += "; Backorder service (SOAP over HTTPS) and the partner account.\n";
    text += "BackorderUrl=" + config.BackorderUrl + "\n";
    text += "BackorderLogin=" + config.BackorderLogin + "\n";
    text += "BackorderPassword=" + config.BackorderPassword + "\n";
    text += "; Pages opened in the browser from the grids.\n";
    text += "ShopBase=" + config.ShopBase + "\n";
    text += "WhoisBase=" + config.WhoisBase + "\n";
    text += "RegistrarHome=" + config.RegistrarHome + "\n";
    text += "; Registry check: RDAP bootstrap file (URL or path), extra tld=base-url pairs,\n";
    text += "; DNS servers for the screen (ip[:port], comma-separated; empty: the system's).\n";
    text += "RdapBootstrap=" + config.RdapBootstrap + "\n";
    text += "RdapServers=" + config.RdapServers + "\n";
    text += "DnsServers=" + config.DnsServers + "\n";
    text += "; Requests a minute to each RDAP server, and to any other host (0: not paced).\n";
    text += "RdapPerMinute=" + std::to_string(config.RdapPerMinute) + "\n";
    text += "DefaultPerMinute=" + std::to_string(config.DefaultPerMinute) + "\n";
    text += "; ICANN's zone-file service (CZDS): the account, its sign-in endpoint, the API.\n";
    text += "CzdsUser=" + config.CzdsUser + "\n";
    text += "CzdsPassword=" + config.CzdsPassword + "\n";
    text += "CzdsAuthUrl=" + config.CzdsAuthUrl + "\n";
    text += "CzdsApiUrl=" + config.CzdsApiUrl + "\n";
    text += "; Archive check: the web archive's capture index and requests a minute to it.\n";
    text += "ArchiveCdxUrl=" + config.ArchiveCdxUrl + "\n";
    text += "ArchivePerMinute=" + std::to_string(config.ArchivePerMinute) + "\n";
    text += "; The web graph's list of releases and the folder of their files.\n";
    text += "WebGraphInfoUrl=" + config.WebGraphInfoUrl + "\n";
    text += "WebGraphDataUrl=" + config.WebGraphDataUrl + "\n";
    text += "; 1: pages may lead to loopback, private and link-local addresses (an intranet).\n";
    // Written as "1" or "0"; both parse back to the same flag.
    text +=
        std::string("AllowPrivateAddresses=") + (config.AllowPrivateAddresses ? "1" : "0") + "\n";
    return text;
}

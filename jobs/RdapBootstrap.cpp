/*
 * Keeps one map from a lowercased label to the base URL of its RDAP server, always ending in "/",
 * filled from a bootstrap JSON file and from "tld=url" pairs. Both fill routines write into the
 * same map, so the entry written last for a label wins. A lookup strips labels from the left of
 * the domain until a key matches, and DomainUrl appends "domain/" and the lowercased name to the
 * base found.
 */
#include "jobs/RdapBootstrap.h"
#include "base/PlainText.h"

#include <nlohmann/json.hpp>

namespace {

// substr clamps to the text's length, so a text shorter than the prefix just compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Guarantees the trailing "/" that DomainUrl relies on before appending "domain/"; an empty URL
// becomes "/".
std::string WithSlash(std::string_view url) {
    std::string base(url);
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    return base;
}

}  // namespace

bool RdapBootstrap::AddBootstrapJson(std::string_view json, std::string& error) {
    // With exceptions off, bad JSON yields a discarded value instead of throwing, which the next
    // check turns into a false return.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "the bootstrap file is not JSON";
        return false;
    }
    const auto services = doc.find("services");
    if (services == doc.end() || !services->is_array()) {
        error = "the bootstrap file has no \"services\" array";
        return false;
    }
    // Entries that are not a pair of arrays are skipped silently, so one malformed entry does not
    // reject the whole file.
    for (const auto& service : *services) {
        if (!service.is_array() || service.size() < 2 || !service[0].is_array() ||
            !service[1].is_array()) {
            continue;
        }
        std::string chosen;
        for (const auto& url : service[1]) {
            if (!url.is_string()) {
                continue;
            }
            const std::string& text = url.get_ref<const std::string&>();
            if (StartsWith(text, "https://")) {
                chosen = text;
                break;
            }
            if (chosen.empty() && StartsWith(text, "http://")) {
                chosen = text;
            }
        }
        if (chosen.empty()) {
            continue;
        }
        // Labels are lowercased so lookups ignore case, and a label listed under two entries keeps
        // the later entry's server.
        for (const auto& label : service[0]) {
            if (label.is_string() && !label.get_ref<const std::string&>().empty()) {
                servers_[LowerCase(label.get_ref<const std::string&>())] = WithSlash(chosen);
            }
        }
    }
    return true;
}

int RdapBootstrap::AddServers(std::string_view pairs) {
    int taken = 0;
    while (!pairs.empty()) {
        const auto end = pairs.find_first_of(",\n");
        const std::string_view pair = TrimBlanks(pairs.substr(0, end));
        pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
        if (pair.empty() || pair.front() == '#') {
            continue;
        }
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::string_view label = TrimBlanks(pair.substr(0, eq));
        // Leading dots are dropped, so ".uk" and "uk" give the same key.
        while (!label.empty() && label.front() == '.') {
            label.remove_prefix(1);
        }
        const std::string_view url = TrimBlanks(pair.substr(eq + 1));
        if (label.empty() || !(StartsWith(url, "https://") || StartsWith(url, "http://"))) {
            continue;
        }
        servers_[LowerCase(label)] = WithSlash(url);
        ++taken;
    }
    return taken;
}

std::string RdapBootstrap::ServerFor(std::string_view domain) const {
    const std::string name = LowerCase(domain);
    std::string_view rest = name;
    // Longest match first: drop one label from the left at a time.
    while (!rest.empty()) {
        if (const auto it = servers_.find(rest); it != servers_.end()) {
            return it->second;
        }
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    return {};
}

std::string RdapBootstrap::DomainUrl(std::string_view domain) const {
    const std::string base = ServerFor(domain);
    // The name is lowercased here as well, so the URL matches the key that ServerFor found.
    return base.empty() ? std::string() : base + "domain/" + LowerCase(domain);
}

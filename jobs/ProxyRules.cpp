/*
 * Decides from the environment whether a request goes through a proxy. ProxyApplies picks the
 * proxy variable by the URL's scheme and falls back to all_proxy. It then lets NoProxyCovers match
 * the host against the comma-separated no_proxy list.
 */
#include "jobs/ProxyRules.h"

#include <cstdlib>

#include "base/PlainText.h"

namespace {

// An unset variable and an empty one both count as absent.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

bool NoProxyCovers(std::string_view list, std::string_view host) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view entry = TrimBlanks(list.substr(0, comma));
        // The last entry has no comma after it, so the list becomes empty and the loop ends.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry == "*") {
            return true;
        }
        if (!entry.empty() && entry.front() == '.') {
            entry.remove_prefix(1);
        }
        // The suffix test ignores case. "example.com" passes it for "badexample.com", but the
        // check below then fails because the character before the suffix is 'b', not '.'.
        if (entry.empty() || entry.size() > host.size() ||
            !StartsWithNoCase(host.substr(host.size() - entry.size()), entry)) {
            continue;
        }
        if (entry.size() == host.size() || host[host.size() - entry.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

bool ProxyApplies(const std::string& url, const std::string& host) {
    const bool https = StartsWithNoCase(url, "https:");
    const char* proxy =
        https ? (Env("https_proxy") ? Env("https_proxy") : Env("HTTPS_PROXY")) : Env("http_proxy");
    if (proxy == nullptr) {
        proxy = Env("all_proxy") ? Env("all_proxy") : Env("ALL_PROXY");
    }
    if (proxy == nullptr) {
        return false;
    }
    const char* noProxy = Env("no_proxy") ? Env("no_proxy") : Env("NO_PROXY");
    return noProxy == nullptr || !NoProxyCovers(noProxy, host);
}

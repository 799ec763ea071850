#pragma once
// Whether a request goes through a proxy that the environment names, the way libcurl itself
// reads http_proxy, https_proxy, all_proxy and no_proxy: through a proxy, the proxy resolves
// the host, so the session cannot judge the address it reaches.

#include <string>
#include <string_view>

// Whether a no_proxy list sends requests for `host` straight to it: "*", the host itself, or a
// domain the host lies in ("example.com" and ".example.com" both cover "www.example.com").
bool NoProxyCovers(std::string_view list, std::string_view host);

// Whether libcurl sends a request for `url` (whose host is `host`) to a proxy named by the
// environment.
bool ProxyApplies(const std::string& url, const std::string& host);

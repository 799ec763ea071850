#pragma once
// The releases of the web graph as its publisher lists them (graphinfo.json: an array of
// objects with "id", "crawls", "index", "location" and "stats"), and the addresses of a
// release's ranks files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WebGraphRelease {
    std::string id;                   // "cc-main-2024-25-dec-jan-feb"
    std::vector<std::string> crawls;  // "CC-MAIN-2024-51", ...
};

// The newest release of the list: the one with the latest crawl (the list's first among
// equals). Entries whose id is not lower-case letters, digits and "-" are passed over. Nothing,
// with the reason in `error`, for text that is not such a list or lists no release.
std::optional<WebGraphRelease> NewestWebGraphRelease(std::string_view json, std::string& error);

// base + id + "/domain/" + id + "-domain-ranks.txt.gz" ("host" for the host-level file); a
// "/" is put after `base` when it lacks one.
std::string WebGraphRanksUrl(std::string_view base, std::string_view id, bool host);

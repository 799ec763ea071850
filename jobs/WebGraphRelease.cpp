/*
 * Picks the newest release out of the publisher's JSON list and builds the address of a release's
 * ranks file. NewestWebGraphRelease parses without exceptions, skips entries whose id fails
 * PlainId, keeps each entry's string crawls and tracks the entry whose greatest crawl name is
 * largest. WebGraphRanksUrl only assembles strings and shares no state with it.
 */
#include "jobs/WebGraphRelease.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// Non-empty, at most 100 characters, and only lower-case ASCII letters, digits and '-'.
bool PlainId(std::string_view id) {
    return !id.empty() && id.size() <= 100 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

}  // namespace

std::optional<WebGraphRelease> NewestWebGraphRelease(std::string_view json, std::string& error) {
    // With exceptions off, bad JSON gives a discarded value, which is not an array and so takes
    // the error branch.
    const nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array()) {
        error = "the list of web graph releases is not a JSON array";
        return std::nullopt;
    }
    std::optional<WebGraphRelease> newest;
    std::string newestCrawl;
    for (const nlohmann::json& entry : list) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
            !PlainId(entry["id"].get_ref<const std::string&>())) {
            continue;
        }
        WebGraphRelease release;
        release.id = entry["id"].get<std::string>();
        std::string latest;
        if (entry.contains("crawls") && entry["crawls"].is_array()) {
            for (const nlohmann::json& crawl : entry["crawls"]) {
                if (crawl.is_string()) {
                    release.crawls.push_back(crawl.get<std::string>());
                    // Crawl names compare as plain strings, so "CC-MAIN-2024-51" beats
                    // "CC-MAIN-2024-46"; crawls that are not strings are ignored.
                    latest = std::max(latest, release.crawls.back());
                }
            }
        }
        // Only a strictly later crawl replaces the current pick, so the first of equals stays; the
        // first valid entry is taken even when it has no crawls.
        if (!newest || latest > newestCrawl) {
            newest = std::move(release);
            newestCrawl = latest;
        }
    }
    if (!newest) {
        error = "the list of web graph releases names no release";
    }
    return newest;
}

std::string WebGraphRanksUrl(std::string_view base, std::string_view id, bool host) {
    std::string url(base);
    if (url.empty() || url.back() != '/') {
        url += '/';
    }
    const std::string level = host ? "host" : "domain";
    url += std::string(id) + "/" + level + "/" + std::string(id) + "-" + level + "-ranks.txt.gz";
    return url;
}

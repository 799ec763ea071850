/*
 * Reads the zone-file service's JSON answers with nlohmann::json in non-throwing mode, reduces
 * zone links and user-written lists to TLD labels, names and orders kept zone files by day, and
 * writes, reads back and ages the kept token file. Each function works on its arguments alone;
 * IsLabel is the check that both a link's TLD and a listed TLD must pass.
 */
#include "jobs/CzdsRules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/PlainText.h"
#include "jobs/DropListFormat.h"

namespace {

constexpr std::int64_t kTokenLifetime = 24 * 60 * 60;

// One to 63 ASCII letters, digits or hyphens, not starting or ending with a hyphen: "co-op"
// passes, "-x" and "" fail.
bool IsLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return false;
    }
    return std::all_of(label.begin(), label.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '-'; });
}

}  // namespace

std::optional<std::string> CzdsTokenFromAnswer(std::string_view json) {
    // With a null callback and exceptions off, bad JSON parses to a discarded value, which is no
    // object, so malformed text gives nullopt instead of a throw.
    const nlohmann::json answer = nlohmann::json::parse(json, nullptr, false);
    if (!answer.is_object()) {
        return std::nullopt;
    }
    const auto token = answer.find("accessToken");
    if (token == answer.end() || !token->is_string() || token->get<std::string>().empty()) {
        return std::nullopt;
    }
    const std::string text = token->get<std::string>();
    // The token goes into a header line and a file of lines: no line breaks in it.
    if (text.find_first_of("\r\n") != std::string::npos) {
        return std::nullopt;
    }
    return text;
}

std::vector<std::string> CzdsLinksFromAnswer(std::string_view json, bool& ok) {
    std::vector<std::string> links;
    const nlohmann::json answer = nlohmann::json::parse(json, nullptr, false);
    // An empty array is ok with no links; entries that are not strings are skipped without an
    // error.
    ok = answer.is_array();
    if (!ok) {
        return links;
    }
    for (const nlohmann::json& link : answer) {
        if (link.is_string()) {
            links.push_back(link.get<std::string>());
        }
    }
    return links;
}

std::string CzdsLinkTld(std::string_view url) {
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is the segment.
    // Example: ".../COM.zone?x=1" leaves "COM.zone", label "COM", result "com".
    url = url.substr(0, url.find_first_of("?#"));
    const std::string_view last = url.substr(url.rfind('/') + 1);
    constexpr std::string_view kSuffix = ".zone";
    if (last.size() <= kSuffix.size() || !last.ends_with(kSuffix)) {
        return {};
    }
    const std::string_view label = last.substr(0, last.size() - kSuffix.size());
    return IsLabel(label) ? LowerCase(label) : std::string();
}

// `tlds` is appended to and never cleared, so entries already in it count for the duplicate check
// and for the empty-list reason.
std::optional<std::string> ReadTldList(std::string_view list, std::vector<std::string>& tlds) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string tld = LowerCase(TrimBlanks(list.substr(0, comma)));
        // A trailing comma leaves an empty list and ends the loop, but an empty item at the front
        // or between commas fails IsLabel.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!tld.empty() && tld.front() == '.') {
            tld.erase(0, 1);
        }
        if (!IsLabel(tld)) {
            return "'" + tld + "' is not a top-level domain";
        }
        if (std::find(tlds.begin(), tlds.end(), tld) == tlds.end()) {
            tlds.push_back(tld);
        }
    }
    if (tlds.empty()) {
        return std::string("no top-level domain given");
    }
    return std::nullopt;
}

std::string KeptZoneName(std::string_view tld, std::string_view day) {
    return std::string(tld) + "-" + std::string(day) + ".zone.gz";
}

std::vector<std::string> KeptZoneFiles(std::string_view tld,
                                       const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    const std::string prefix = std::string(tld) + "-";
    constexpr std::string_view kSuffix = ".zone.gz";
    for (const std::string& name : names) {
        // A kept name is the prefix, a ten-character day and the suffix: for "com" that is 4 + 10
        // + 8 = 22 characters, and the day must come back unchanged from NormaliseDropDate.
        if (name.size() != prefix.size() + 10 + kSuffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(kSuffix)) {
            continue;
        }
        const std::string day = name.substr(prefix.size(), 10);
        if (NormaliseDropDate(day) == day) {
            kept.push_back(name);
        }
    }
    // Same prefix and length: the order of the names is the order of their days.
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::string FormatCzdsToken(const CzdsToken& token) {
    return "user=" + token.user + "\nissued=" + std::to_string(token.issued) +
           "\ntoken=" + token.token + "\n";
}

std::optional<CzdsToken> ParseCzdsToken(std::string_view text) {
    CzdsToken token;
    bool issued = false;
    // Lines may come in any order; unknown lines are ignored and a repeated key keeps its last
    // value.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("user=")) {
            token.user = std::string(line.substr(5));
        } else if (line.starts_with("issued=")) {
            try {
                token.issued = std::stoll(std::string(line.substr(7)));
                issued = true;
            } catch (...) {
                return std::nullopt;
            }
        } else if (line.starts_with("token=")) {
            token.token = std::string(line.substr(6));
        }
    }
    // The user may be missing or empty here; only CzdsTokenFresh compares it.
    if (!issued || token.token.empty()) {
        return std::nullopt;
    }
    return token;
}

bool CzdsTokenFresh(const CzdsToken& token, std::string_view user, std::int64_t now) {
    // issued <= now refuses a token stamped in the future. With issued 1000 the token is fresh
    // through now 87399 and stale at 87400.
    return token.user == user && token.issued <= now && now - token.issued < kTokenLifetime;
}

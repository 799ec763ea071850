#include "db/EngineRules.h"

#include <charconv>
#include <climits>
#include <cstdint>

#include "base/TextFind.h"
#include "base/UrlEncoding.h"

namespace {

constexpr std::string_view kKeyword = "!K";
constexpr std::string_view kOffset = "!X";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string DecimalText(std::int64_t value) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

}  // namespace

int ReplacePlaceholder(std::string& text, std::string_view placeholder, std::string_view value) {
    if (placeholder.empty()) {
        return 0;
    }
    int count = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text::Find(text, placeholder, from);
        if (at == text::npos) {
            break;
        }
        text.replace(at, placeholder.size(), value);
        // Searching on after the inserted value keeps a value that itself holds the
        // placeholder from being replaced again.
        from = at + value.size();
        ++count;
    }
    return count;
}

std::string_view DomainForEngine(std::string_view engineName, std::string_view domain) {
    if (engineName == "DMOZ" && text::StartsWith(domain, "www.")) {
        return domain.substr(4);
    }
    return domain;
}

std::optional<std::string> BuildKeywordQuery(std::string_view query, std::string_view keyword) {
    std::string url(query);
    if (ReplacePlaceholder(url, kKeyword, keyword) == 0) {
        return std::nullopt;
    }
    return url;
}

std::optional<std::string> BuildNextQuery(std::string_view queryNext, std::string_view keyword,
                                          int xstart, int xstep, int n) {
    std::string url(queryNext);
    // The offset goes in first: its digits can never form "!K", whereas a keyword holding
    // "!X" must still be inserted unchanged.
    const std::int64_t offset =
        static_cast<std::int64_t>(xstart) + static_cast<std::int64_t>(n) * xstep;
    if (ReplacePlaceholder(url, kOffset, DecimalText(offset)) == 0) {
        return std::nullopt;
    }
    if (ReplacePlaceholder(url, kKeyword, keyword) == 0) {
        return std::nullopt;
    }
    return url;
}

std::optional<std::string> BuildDomainQuery(std::string_view templ, std::string_view engineName,
                                            std::string_view domain) {
    // Encoded, so that a stored name holding "&", "#", a blank or non-ASCII text asks for itself
    // and adds nothing to the request.
    return BuildKeywordQuery(templ, FormEncode(DomainForEngine(engineName, domain)));
}

int ListedRule(std::string_view page, std::string_view listedSearchFor) {
    if (text::StartsWith(listedSearchFor, "!")) {
        return text::Contains(page, listedSearchFor.substr(1)) ? 0 : 1;
    }
    // A match at the very first byte does not count: only one further in shows the listing.
    return text::Find(page, listedSearchFor, 1) != text::npos ? 1 : 0;
}

std::optional<std::string> ResultCountRule(std::string_view page, std::string_view searchFor,
                                           int searchForNum, int linkToResPos) {
    std::size_t tag = text::Find(page, "<body");
    if (tag == text::npos) {
        tag = text::Find(page, "<BODY");
    }
    if (tag == text::npos || tag == 0) {
        return std::nullopt;
    }

    std::string digits;
    std::int64_t p = static_cast<std::int64_t>(tag) + 6;
    for (int i = 0; i < searchForNum; ++i) {
        const std::size_t at = text::Find(page, searchFor, static_cast<std::size_t>(p));
        if (at == text::npos) {
            return digits;
        }
        p = static_cast<std::int64_t>(at + searchFor.size());
        if (searchFor.empty()) {
            // An empty search text stays where it is: further rounds change nothing, and an
            // engine row with a huge count would otherwise spin here for billions of rounds.
            break;
        }
    }
    if (p <= 0) {
        return digits;
    }
    p += linkToResPos;
    if (p < 0) {
        return digits;
    }

    const std::size_t windowLength = linkToResPos < 0 ? 30 : 20;
    const std::string_view window = text::Mid(page, static_cast<std::size_t>(p), windowLength);
    std::size_t i = 0;
    while (i < window.size() && !IsDigit(window[i])) {
        ++i;
    }
    for (; i < window.size(); ++i) {
        const char c = window[i];
        if (c == ' ' || c == '<' || c == ')') {
            break;
        }
        if (c != ',') {
            digits += c;
        }
    }
    if (!digits.empty() && text::Contains(searchFor, "Page")) {
        // Such an engine counts pages of ten results.
        digits += '0';
    }
    return digits;
}

int LeadingNumber(std::string_view text) {
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}

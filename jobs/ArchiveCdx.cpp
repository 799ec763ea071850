/*
 * Builds the CDX query for a domain, parses one JSON answer page into captures and a resume key,
 * and folds captures into a summary. A caller starts with an empty resume key and queries again
 * with each page's resumeKey until it comes back empty. Both ParseCdxJson's output and the summary
 * depend on CdxTimestampDate to turn timestamps into dates.
 */
#include "jobs/ArchiveCdx.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "base/DateText.h"
#include "base/UrlEncoding.h"

std::string ArchiveCdxQueryUrl(std::string_view base, std::string_view domain,
                               std::string_view resumeKey, int limit) {
    std::string url(base);
    // A base that already carries a query string gets the parameters joined with '&' rather than a
    // second '?'.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "url=" + FormEncode(domain);
    url += "&matchType=domain&output=json&fl=timestamp,statuscode&collapse=timestamp:8";
    url += "&showResumeKey=true&limit=" + std::to_string(limit);
    if (!resumeKey.empty())
        url += "&resumeKey=" + FormEncode(resumeKey);
    return url;
}

CdxPage ParseCdxJson(std::string_view body) {
    CdxPage page;
    // With exceptions off, malformed text yields a discarded value, so bad input becomes an error
    // page instead of a throw.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_array()) {
        page.error = "the answer is not a JSON list";
        return page;
    }
    if (answer.empty()) {
        page.ok = true;
        return page;
    }
    const auto& header = answer.front();
    if (!header.is_array()) {
        page.error = "the answer has no header row";
        return page;
    }
    // Columns are located by the header's names, so the field order of fl does not matter; a
    // repeated name keeps its last position, and a missing statuscode leaves every status 0.
    int timestampAt = -1;
    int statusAt = -1;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (!header[i].is_string())
            continue;
        if (header[i] == "timestamp")
            timestampAt = static_cast<int>(i);
        else if (header[i] == "statuscode")
            statusAt = static_cast<int>(i);
    }
    if (timestampAt < 0) {
        page.error = "the header row names no timestamp";
        return page;
    }
    bool afterCaptures = false;  // past the empty row that comes before the resume key
    for (std::size_t r = 1; r < answer.size(); ++r) {
        const auto& row = answer[r];
        if (!row.is_array()) {
            page.error = "row " + std::to_string(r) + " is not a list";
            return page;
        }
        if (row.empty()) {
            afterCaptures = true;
            continue;
        }
        // Rows after the empty row hold only the resume key; anything else there is skipped rather
        // than read as a capture.
        if (afterCaptures) {
            if (row.size() == 1 && row[0].is_string())
                page.resumeKey = row[0].get<std::string>();
            continue;
        }
        if (static_cast<int>(row.size()) <= timestampAt || !row[timestampAt].is_string()) {
            page.error = "row " + std::to_string(r) + " has no timestamp";
            return page;
        }
        CdxCapture capture;
        capture.timestamp = row[timestampAt].get<std::string>();
        if (statusAt >= 0 && static_cast<int>(row.size()) > statusAt && row[statusAt].is_string()) {
            const std::string status = row[statusAt].get<std::string>();
            // Only a three-character value starting with a digit is converted, so "200" gives 200
            // while "-" keeps the default 0.
            if (status.size() == 3 && std::isdigit(static_cast<unsigned char>(status[0])))
                capture.status = std::stoi(status);
        }
        page.captures.push_back(std::move(capture));
    }
    page.ok = true;
    return page;
}

std::optional<std::string> CdxTimestampDate(std::string_view timestamp) {
    if (timestamp.size() < 8)
        return std::nullopt;
    CalendarDate date;
    // Only the first eight characters must be digits; the time part after them is not examined.
    for (std::size_t i = 0; i < 8; ++i)
        if (timestamp[i] < '0' || timestamp[i] > '9')
            return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value * 10 + (timestamp[i] - '0');
        return value;
    };
    date.year = number(0, 4);
    date.month = number(4, 2);
    date.day = number(6, 2);
    // Digits that do not form a calendar date, as IsValidDate judges, give no value.
    if (!IsValidDate(date))
        return std::nullopt;
    return FormatIsoDate(date);
}

void ArchiveSummary::Add(const CdxCapture& capture) {
    // A capture whose timestamp yields no date is left out of every count.
    const std::optional<std::string> date = CdxTimestampDate(capture.timestamp);
    if (!date)
        return;
    ++captures;
    ++perYear[std::stoi(date->substr(0, 4))];
    // The dates are fixed-width YYYY-MM-DD text, so string comparison orders them by date; an
    // empty field means nothing has been seen yet.
    if (first.empty() || *date < first)
        first = *date;
    if (last.empty() || *date > last)
        last = *date;
    if (capture.status == 200 && (lastOk.empty() || *date > lastOk))
        lastOk = *date;
}

#pragma once
// The web archive's capture index (CDX server) for one domain: the query, the JSON answer
// (a header row naming the fields, one row per capture, and after an empty row the key to
// resume from when the answer was cut at its limit), and the summary the grid shows.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kDefaultArchiveCdxUrl = "http://web.archive.org/cdx/search/cdx";
inline constexpr int kArchiveCdxPageLimit = 10000;

// Captures of every host of the domain, one per day (collapsed on the first 8 digits of the
// timestamp), as JSON with only the fields the summary needs.
std::string ArchiveCdxQueryUrl(std::string_view base, std::string_view domain,
                               std::string_view resumeKey, int limit = kArchiveCdxPageLimit);

struct CdxCapture {
    std::string timestamp;  // "YYYYMMDDhhmmss"
    int status = 0;         // 0 where the archive has "-" (a revisit or a redirect record)
};

struct CdxPage {
    bool ok = false;
    std::vector<CdxCapture> captures;
    std::string resumeKey;  // empty on the last page
    std::string error;
};

// The body of one answer. `[]` (nothing archived) is a page with no captures.
CdxPage ParseCdxJson(std::string_view body);

// What the archive knows of a domain, over all its pages.
struct ArchiveSummary {
    std::string first;   // "YYYY-MM-DD" of the first capture, empty when none
    std::string last;    // of the last capture
    std::string lastOk;  // of the last capture answered with status 200
    int captures = 0;    // days with a capture
    std::map<int, int> perYear;

    void Add(const CdxCapture& capture);
};

// "20020120142510" -> "2002-01-20"; nothing for text that is not a date.
std::optional<std::string> CdxTimestampDate(std::string_view timestamp);

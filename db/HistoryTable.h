#pragma once
// The kept history of monitored domains. Every measurement of a row of Main (the engines'
// counts and totals, the registrar's availability and expiry date, the registry's facts, the
// archive's figures) appends a dated row of the domain's values to History, with the link
// signals' ranks as they stood. The flush writes it (QueueFlush), once per domain per flush;
// a second measurement within the same second replaces the row of that second.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SqliteDb;
class SignalsStore;

// The measured columns of Main that History keeps, in the order of the grid.
inline constexpr std::array<std::string_view, 12> kHistoryCounts = {
    "MSN",   "Google", "AOL",   "Altavista", "Hotbot",    "AllTheWeb",
    "Alexa", "Total",  "Yahoo", "DMOZ",      "LookSmart", "RegAvailable"};

// The ranks of the signals store that History keeps beside them.
inline constexpr std::array<std::string_view, 4> kHistoryRanks = {"CCRank", "PageRankPos", "Tranco",
                                                                  "MajesticRank"};

struct HistoryRow {
    std::string taken;                                         // "YYYY-MM-DDThh:mm:ssZ", UTC
    std::array<std::int64_t, kHistoryCounts.size()> counts{};  // -1: not measured
    std::string expiryDate;                                    // ISO, or empty
    std::string status;                                        // the registry's, or empty
    std::optional<std::int64_t> archiveCaptures;
    std::string archiveFirst, archiveLast, archiveLastOk;
    std::string archiveYears;                                             // "1999:3,2000:41"
    std::array<std::optional<std::int64_t>, kHistoryRanks.size()> ranks;  // empty: not listed
};

// True when a column set by a queue command is one of the measurements History follows.
bool IsHistoryColumn(std::string_view column);

// Creates the table and its index when the database lacks them (a database made before they
// existed gets them on opening); DomainFacts with the archive's columns must exist. False with
// SQLite's reason.
bool EnsureHistoryTable(SqliteDb& db, std::string& error);

// Appends the row of each domain as Main and DomainFacts hold it now, dated `taken` (empty:
// now), replacing a row of the same domain and second. `ranks` (may be null) gives the
// signals' ranks. A domain that is not in Main appends nothing. False with SQLite's reason.
bool AppendHistory(SqliteDb& db, const std::vector<std::string>& domains, const SignalsStore* ranks,
                   std::string& error, std::string_view taken = {});

// One year of the archive's "1999:3,2000:41".
struct ArchiveYear {
    int year = 0;
    std::int64_t days = 0;
    friend bool operator==(const ArchiveYear&, const ArchiveYear&) = default;
};
// The years of such a text, in its order; a pair that is not "year:days" is passed over.
std::vector<ArchiveYear> ParseArchiveYears(std::string_view text);

// The rows of one domain (any case), oldest first.
bool ReadHistory(SqliteDb& db, std::string_view domain, std::vector<HistoryRow>& rows,
                 std::string& error);

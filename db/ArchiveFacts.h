#pragma once
// What the web archive knows of a domain, kept beside the registry's facts in DomainFacts
// (columns added when the table lacks them): the first and last capture, the last one answered
// with 200, how many days have a capture, those days per year, and when that was checked.

#include <optional>
#include <string>
#include <string_view>

class SqliteDb;

struct ArchiveFacts {
    std::string URL;
    std::string First;  // ISO dates, empty when the archive has nothing
    std::string Last;
    std::string LastOk;
    long long Captures = 0;
    std::string Years;    // "1999:3,2000:41" (year:days with a capture), oldest first
    std::string Checked;  // "YYYY-MM-DDTHH:MM:SSZ"
};

// Adds the archive's columns to DomainFacts where they are missing. False with SQLite's reason.
bool EnsureArchiveColumns(SqliteDb& db, std::string& error);

// The queue command that stores the facts: "W" + the seven fields, tab-separated.
std::string ArchiveFactsCommand(const ArchiveFacts& facts);
// The facts of such a command (the text after "W"); nothing for text of another shape.
std::optional<ArchiveFacts> ParseArchiveFactsCommand(std::string_view argument);

// The upsert the flush binds a parsed command to (?1 URL, ?2 First, ?3 Last, ?4 LastOk,
// ?5 Captures, ?6 Years, ?7 Checked); it touches only the archive's columns.
inline constexpr std::string_view kUpsertArchiveFacts =
    "INSERT INTO [DomainFacts] (URL, ArchiveFirst, ArchiveLast, ArchiveLastOk, ArchiveCaptures, "
    "ArchiveYears, ArchiveChecked) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(URL) DO UPDATE "
    "SET ArchiveFirst=excluded.ArchiveFirst, ArchiveLast=excluded.ArchiveLast, "
    "ArchiveLastOk=excluded.ArchiveLastOk, ArchiveCaptures=excluded.ArchiveCaptures, "
    "ArchiveYears=excluded.ArchiveYears, ArchiveChecked=excluded.ArchiveChecked";

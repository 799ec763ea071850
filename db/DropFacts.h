#pragma once
// What a drop list or a zone diff says about a name: the date the registry releases it, the
// date it left its zone, and where the name came from. Kept per domain in the facts table
// beside Temp and Main (joined for display, untouched when a row moves between them), and
// carried through the string stack as one "L" command per name.

#include <optional>
#include <string>
#include <string_view>

class SqliteDb;

// The columns of the facts table (DomainFacts) that drop lists fill, added to a table that
// lacks them when the database is opened; false when that failed.
bool EnsureDropFactsColumns(SqliteDb& db);

// The upsert the flush binds an "L" command to (?1 URL, ?2 DropDate, ?3 LeftZone, ?4 Source):
// it touches only these columns, and a fact given empty keeps the one recorded before.
inline constexpr std::string_view kUpsertDropFacts =
    "INSERT INTO [DomainFacts] (URL, DropDate, LeftZone, Source) "
    "VALUES(?1, NULLIF(?2, ''), NULLIF(?3, ''), NULLIF(?4, '')) "
    "ON CONFLICT(URL) DO UPDATE SET DropDate=COALESCE(excluded.DropDate, DropDate), "
    "LeftZone=COALESCE(excluded.LeftZone, LeftZone), Source=COALESCE(excluded.Source, Source)";

struct DropFacts {
    std::string domain;
    std::string dropDate;  // YYYY-MM-DD or empty
    std::string leftZone;  // YYYY-MM-DD or empty
    std::string source;    // "nask", "nominet", "iis", "csv:<file name>", "zone:<tld>"
};

// "L" + domain, drop date, left-zone date and source, separated by tabs (none of them can hold
// a tab or a line break: such characters become blanks). The flush inserts the domain into
// Temp when it is in neither table, as "A" does, and records the facts for it; a fact left
// empty keeps what was recorded before.
std::string DropFactsCommand(const DropFacts& facts);
// The fields of an "L" command; nullopt for a command that is not one or has no domain.
std::optional<DropFacts> ParseDropFactsCommand(std::string_view command);

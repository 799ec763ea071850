#pragma once
// Facts about a domain that do not belong to a table row: where the registry says the domain
// stands, its dates and registrar, and when that was checked. They live in a table of their own,
// keyed by the domain as Temp and Main store it, joined for display; moving a row between Temp
// and Main leaves them where they are, and the statements over the two tables stay as they are.
// Other facts about a domain get columns of their own here (added by ALTER TABLE when missing).

#include <optional>
#include <string>
#include <string_view>

class SqliteDb;

inline constexpr std::string_view kFactsTable = "DomainFacts";
// The statement that lays out the table; run on every open, it changes nothing that exists.
inline constexpr std::string_view kCreateFactsTable =
    "CREATE TABLE IF NOT EXISTS [DomainFacts] (URL TEXT PRIMARY KEY COLLATE NOCASE, "
    "Status TEXT, Expires TEXT, Created TEXT, Registrar TEXT, Checked TEXT)";

// Lays the table out when the database lacks it; false when that failed.
bool EnsureFactsTable(SqliteDb& db);

// What the registry check learnt about one domain. Dates are ISO "YYYY-MM-DD" or empty;
// Checked is "YYYY-MM-DDTHH:MM:SSZ".
struct RegistryFacts {
    std::string URL;
    std::string Status;
    std::string Expires;
    std::string Created;
    std::string Registrar;
    std::string Checked;
};

// The queue command that stores the facts: "F" + the six fields, tab-separated (tabs and line
// breaks inside a field become spaces).
std::string RegistryFactsCommand(const RegistryFacts& facts);
// The facts of such a command (the text after "F"); nothing for text of another shape.
std::optional<RegistryFacts> ParseRegistryFactsCommand(std::string_view argument);

// The upsert the flush binds a parsed command to (?1 URL ... ?6 Checked); it touches only the
// registry's columns of the row.
inline constexpr std::string_view kUpsertRegistryFacts =
    "INSERT INTO [DomainFacts] (URL, Status, Expires, Created, Registrar, Checked) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(URL) DO UPDATE SET Status=excluded.Status, "
    "Expires=excluded.Expires, Created=excluded.Created, Registrar=excluded.Registrar, "
    "Checked=excluded.Checked";

// The queue command that sets RegAvailable of a domain in Temp or Main to 0 or 1.
std::string RegAvailableCommand(std::string_view table, std::string_view domain, int value);

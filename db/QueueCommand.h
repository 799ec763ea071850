#pragma once
// The commands of the string stack: one-line texts that job threads queue and the flush writes
// to the database. The texts keep their letters and forms; they are made only by the builders
// here and read back only by ParseQueueCommand, so that no job writes SQL and the flush never
// runs a queued text as SQL.
//
//   A<domain>                                  insert into Temp unless in Main or Temp
//   G<domain>,<note>                           the same, with a note
//   D<domain>                                  delete from Temp
//   PSET <column>=<value>,... WHERE URL='<domain>'        set counts in Temp, then the total
//   U<Temp|Main>SET <column>=<value>,... WHERE URL='<domain>'   the same in either table
//   RSET <column>=<value>,... WHERE URL='<domain>'        set values in Temp (no total)
//   SUPDATE [<table>] SET <column>=<value>,... WHERE URL='<domain>'
//   SDELETE FROM [<table>] WHERE URL='<domain>'
//   F<domain>\t<status>\t<expires>\t<created>\t<registrar>\t<checked>   registry facts
//   L<domain>\t<drop date>\t<left zone>\t<source>   drop-list facts (and insert as A)
//   W<domain>\t<first>\t<last>\t<last ok>\t<captures>\t<years>\t<checked>   archive facts
// (those three are built and read by RegistryFactsCommand, DropFactsCommand and
// ArchiveFactsCommand.)
//
// A domain inside quotes has each "'" doubled. A value is an integer, a column name, or a sum
// or difference of those (nothing else reads as a command).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One "column=value" of a command that sets values.
struct QueueAssignment {
    std::string column;
    std::string value;  // an integer, a column, or a sum or difference of those

    friend bool operator==(const QueueAssignment&, const QueueAssignment&) = default;
};

struct QueueCommand {
    enum class Kind {
        Insert,         // A, G (with a note)
        Delete,         // D
        Update,         // P, U, R, S UPDATE
        DeleteWhere,    // S DELETE
        RegistryFacts,  // F
        DropFacts,      // L
        ArchiveFacts    // W
    };
    Kind kind = Kind::Insert;
    char letter = 'A';           // the letter it was queued with
    std::string table = "Temp";  // Temp or Main
    std::string domain;
    std::optional<std::string> note;      // G only
    std::vector<QueueAssignment> values;  // Update only
    bool recomputeTotal = false;          // P and U: Total follows the counts
    std::vector<std::string> fields;      // F, L and W: the facts after the domain

    friend bool operator==(const QueueCommand&, const QueueCommand&) = default;
};

// ---- builders: the only way a job makes a command
namespace queue_command {

// "A" + domain.
std::string Insert(std::string_view domain);
// "G" + domain + "," + note.
std::string InsertWithNote(std::string_view domain, std::string_view note);
// "D" + domain.
std::string Delete(std::string_view domain);
// The counts (and listed flags) measured for a domain of Temp, Total recomputed: "PSET ...".
std::string SetCounts(std::string_view domain, const std::vector<QueueAssignment>& counts);
// The same in `table` (Temp or Main): "U" + table + "SET ...".
std::string SetCountsIn(std::string_view table, std::string_view domain,
                        const std::vector<QueueAssignment>& counts);
// Registration availability of a domain of Temp (1 free, 0 taken): "RSET RegAvailable=...".
std::string SetRegAvailable(std::string_view domain, int available);
// The same for a domain of Temp or Main ("RSET ..." for Temp, "SUPDATE [Main] SET ..." else).
std::string SetRegAvailableIn(std::string_view table, std::string_view domain, int available);
// The backorder service's answer for a domain of Temp: "SUPDATE [Temp] SET SnapNamesReg=...".
std::string SetBackorderAvailable(std::string_view domain, int available);
// A domain of Temp the backorder service does not offer: "SDELETE FROM [Temp] WHERE ...".
std::string DeleteBackordered(std::string_view domain);

// Adds "column=value" to a list of counts.
void AddCount(std::vector<QueueAssignment>& counts, std::string_view column, std::int64_t value);

}  // namespace queue_command

// Reads a queued text back; nullopt for a text that is none of the forms above (an unknown
// letter, an update without its WHERE, a value that is not a plain number or column...).
std::optional<QueueCommand> ParseQueueCommand(std::string_view text);

// The text of a parsed command, as its builder makes it.
std::string FormatQueueCommand(const QueueCommand& command);

// The domain a command adds to the evaluation grid ("A", "G" and "L"), or empty.
std::string_view AddedDomain(std::string_view text);

/*
 * Builds and reads the "F" queue command that carries one domain's registry facts, lays out the
 * facts table, and builds the RegAvailable command through queue_command; RegistryFactsCommand and
 * ParseRegistryFactsCommand invert each other for fields without tabs or line breaks.
 */
#include "db/DomainFacts.h"

#include <array>

#include "db/QueueCommand.h"
#include "db/SqliteDb.h"

namespace {

// Turns tab, CR and LF into spaces so a field can never split the tab-separated command or break
// its line.
std::string Field(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

bool EnsureFactsTable(SqliteDb& db) {
    return db.Exec(kCreateFactsTable);
}

std::string RegistryFactsCommand(const RegistryFacts& facts) {
    return "F" + Field(facts.URL) + '\t' + Field(facts.Status) + '\t' + Field(facts.Expires) +
           '\t' + Field(facts.Created) + '\t' + Field(facts.Registrar) + '\t' +
           Field(facts.Checked);
}

// Accepts exactly six tab-separated fields with a non-empty URL: "a.pl\tok\t\t\t\t" gives six
// fields, five empty; any seventh field, even an empty one after a trailing tab, hits the n == 6
// test on the next pass.
std::optional<RegistryFacts> ParseRegistryFactsCommand(std::string_view argument) {
    std::array<std::string, 6> fields;
    std::size_t n = 0;
    while (true) {
        const auto tab = argument.find('\t');
        if (n == fields.size()) {
            return std::nullopt;  // more fields than a facts command has
        }
        fields[n++] = std::string(argument.substr(0, tab));
        if (tab == std::string_view::npos) {
            break;
        }
        argument.remove_prefix(tab + 1);
    }
    if (n != fields.size() || fields[0].empty()) {
        return std::nullopt;
    }
    return RegistryFacts{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

std::string RegAvailableCommand(std::string_view table, std::string_view domain, int value) {
    return queue_command::SetRegAvailableIn(table, domain, value != 0 ? 1 : 0);
}

/*
 * Builds and parses the tab-separated "L" command that carries one name's drop facts through the
 * string stack, and adds the drop columns to DomainFacts when missing. Tabs and line breaks are
 * kept out of every field, so ParseDropFactsCommand can split on tabs.
 */
#include "db/DropFacts.h"

#include <algorithm>
#include <array>

#include "db/SqliteDb.h"
#include "db/SqliteStmt.h"

namespace {

void AppendField(std::string& out, std::string_view value) {
    out += '\t';
    // Replacement starts after the separator just added, so only the value's own tabs and line
    // breaks become blanks.
    const std::size_t at = out.size();
    out += value;
    std::replace_if(
        out.begin() + static_cast<std::ptrdiff_t>(at), out.end(),
        [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
}

}  // namespace

std::string DropFactsCommand(const DropFacts& facts) {
    std::string command = "L";
    command += facts.domain;
    std::replace_if(
        command.begin(), command.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    AppendField(command, facts.dropDate);
    AppendField(command, facts.leftZone);
    AppendField(command, facts.source);
    return command;
}

std::optional<DropFacts> ParseDropFactsCommand(std::string_view command) {
    if (!command.starts_with('L')) {
        return std::nullopt;
    }
    command.remove_prefix(1);
    std::string_view fields[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t tab = command.find('\t');
        // The first three fields must end in a tab; the fourth is the rest, further tabs included:
        // "La.pl\t\t\tnask" gives domain a.pl, two empty dates and source nask.
        if (i < 3 && tab == std::string_view::npos) {
            return std::nullopt;
        }
        fields[i] = i < 3 ? command.substr(0, tab) : command;
        if (i < 3) {
            command.remove_prefix(tab + 1);
        }
    }
    if (fields[0].empty()) {
        return std::nullopt;
    }
    return DropFacts{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                     std::string(fields[3])};
}

bool EnsureDropFactsColumns(SqliteDb& db) {
    std::array<bool, 3> present{};
    static constexpr std::array<std::string_view, 3> kColumns{"DropDate", "LeftZone", "Source"};
    SqliteStmt columns = db.Prepare("PRAGMA table_info([DomainFacts])");
    if (!columns.ok()) {
        return false;
    }
    // Column 1 of each table_info row is the column name; a missing table yields no rows, so its
    // ALTER fails and false is returned. The first failing ALTER stops the rest.
    while (columns.Next() == SqliteStmt::Step::Row) {
        const std::string name(columns.Text(1));
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            present[i] = present[i] || name == kColumns[i];
        }
    }
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (!present[i] && !db.Exec("ALTER TABLE [DomainFacts] ADD COLUMN " +
                                    std::string(kColumns[i]) + " TEXT")) {
            return false;
        }
    }
    return true;
}

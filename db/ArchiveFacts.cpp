/*
 * Keeps the web archive's columns in DomainFacts and turns ArchiveFacts into and out of the
 * one-line queue command that carries them to the flush. EnsureArchiveColumns reads the table's
 * column names and adds each missing archive column. ArchiveFactsCommand writes "W" and then the
 * seven fields joined by tabs. ParseArchiveFactsCommand reads the text after that "W" back into
 * facts and returns nothing for any other shape.
 */
#include "db/ArchiveFacts.h"

#include <array>
#include <charconv>

#include "db/SqliteDb.h"

namespace {

struct Column {
    std::string_view name, type;
};
// Names and SQL types of the archive's columns; any missing ones are added in this order.
constexpr std::array<Column, 6> kArchiveColumns{{{"ArchiveFirst", "TEXT"},
                                          {"ArchiveLast", "TEXT"},
                                          {"ArchiveLastOk", "TEXT"},
                                          {"ArchiveCaptures", "INTEGER"},
                                          {"ArchiveYears", "TEXT"},
                                          {"ArchiveChecked", "TEXT"}}};

// Tabs and line breaks become spaces, so a value can neither add a field to the tab-separated
// command nor split it over lines.
std::string Field(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

}  // namespace

bool EnsureArchiveColumns(SqliteDb& db, std::string& error) {
    SqliteStmt info = db.Prepare("SELECT name FROM pragma_table_info('DomainFacts')");
    if (!info.ok()) {
        error = db.LastError();
        return false;
    }
    // Marks each archive column the table already has, so a second call adds nothing.
    std::array<bool, kArchiveColumns.size()> present{};
    while (info.Next() == SqliteStmt::Step::Row) {
        for (std::size_t i = 0; i < kArchiveColumns.size(); ++i)
            if (info.Text(0) == kArchiveColumns[i].name)
                present[i] = true;
    }
    for (std::size_t i = 0; i < kArchiveColumns.size(); ++i) {
        if (present[i])
            continue;
        if (!db.Exec("ALTER TABLE [DomainFacts] ADD COLUMN " + std::string(kArchiveColumns[i].name) + " " +
                     std::string(kArchiveColumns[i].type))) {
            error = db.LastError();
            return false;
        }
    }
    return true;
}

std::string ArchiveFactsCommand(const ArchiveFacts& facts) {
    return "W" + Field(facts.URL) + '\t' + Field(facts.First) + '\t' + Field(facts.Last) + '\t' +
           Field(facts.LastOk) + '\t' + std::to_string(facts.Captures) + '\t' + Field(facts.Years) +
           '\t' + Field(facts.Checked);
}

std::optional<ArchiveFacts> ParseArchiveFactsCommand(std::string_view argument) {
    std::array<std::string_view, 7> fields;
    std::size_t n = 0;
    // Splits on tabs into at most seven fields: an eighth field returns nothing at once, and fewer
    // than seven are rejected after the loop.
    while (true) {
        if (n == fields.size())
            return std::nullopt;
        const auto tab = argument.find('\t');
        fields[n++] = argument.substr(0, tab);
        if (tab == std::string_view::npos)
            break;
        argument.remove_prefix(tab + 1);
    }
    if (n != fields.size() || fields[0].empty())
        return std::nullopt;
    ArchiveFacts facts;
    // Captures must be the whole field and not negative: "12" gives 12, while "12x", "" and "-1"
    // all return nothing.
    const auto [end, ec] =
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), facts.Captures);
    if (ec != std::errc() || end != fields[4].data() + fields[4].size() || facts.Captures < 0)
        return std::nullopt;
    facts.URL = fields[0];
    facts.First = fields[1];
    facts.Last = fields[2];
    facts.LastOk = fields[3];
    facts.Years = fields[5];
    facts.Checked = fields[6];
    return facts;
}

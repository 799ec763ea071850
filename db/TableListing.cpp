/*
 * Describes the columns a table listing can show and builds the query that reads them. Each entry
 * pairs a name with a kind of value and the SQL expression that reads it, where t is the domain
 * table and f is DomainFacts. FindListColumn looks a name up regardless of ASCII letter case, and
 * ListingSql joins the chosen expressions into one SELECT.
 */
#include "db/TableListing.h"

#include <array>

namespace {

// The last field numbers the t columns from 0 to 15 in order and is -1 for each column read from
// DomainFacts.
constexpr auto kColumns = std::to_array<ListColumn>({
    {"URL", ListKind::kText, "t.URL", 0},
    {"MSN", ListKind::kCount, "t.MSN", 1},
    {"Google", ListKind::kCount, "t.Google", 2},
    {"AOL", ListKind::kCount, "t.AOL", 3},
    {"Altavista", ListKind::kCount, "t.Altavista", 4},
    {"Hotbot", ListKind::kCount, "t.Hotbot", 5},
    {"AllTheWeb", ListKind::kCount, "t.AllTheWeb", 6},
    {"Alexa", ListKind::kCount, "t.Alexa", 7},
    {"Total", ListKind::kCount, "t.Total", 8},
    {"Yahoo", ListKind::kCount, "t.Yahoo", 9},
    {"DMOZ", ListKind::kCount, "t.DMOZ", 10},
    {"LookSmart", ListKind::kCount, "t.LookSmart", 11},
    {"RegAvailable", ListKind::kFlag, "t.RegAvailable", 12},
    {"ExpiryDate", ListKind::kDate, "t.ExpiryDate", 13},
    {"Monitoring", ListKind::kFlag, "t.Monitoring", 14},
    {"Notes", ListKind::kText, "t.Notes", 15},
    {"Status", ListKind::kText, "f.Status", -1},
    {"Expires", ListKind::kDate, "f.Expires", -1},
    {"Created", ListKind::kDate, "f.Created", -1},
    {"Registrar", ListKind::kText, "f.Registrar", -1},
    {"Checked", ListKind::kDateTime, "f.Checked", -1},
});

char Lower(char c) {
    // Only ASCII A to Z are lowered, by adding 32; every other byte compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const ListColumn> ListColumns() {
    return kColumns;
}

const ListColumn* FindListColumn(std::string_view name) {
    // The search is linear and returns the first match, so "google" finds Google; it returns null
    // when no name matches.
    for (const ListColumn& column : kColumns) {
        if (EqualsNoCase(column.name, name)) {
            return &column;
        }
    }
    return nullptr;
}

std::string ListingSql(std::string_view table, std::span<const ListColumn* const> columns,
                       const ListColumn* sort, bool ascending) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            sql += ", ";
        }
        sql += columns[i]->expression;
    }
    // The LEFT JOIN keeps every row of the table; for a URL without facts, the f columns read as
    // NULL.
    sql += " FROM [" + std::string(table) + "] AS t LEFT JOIN [DomainFacts] AS f ON f.URL = t.URL";
    if (sort != nullptr) {
        // With columns URL and Status and sort Google descending, the query ends "… ORDER BY
        // t.Google DESC"; the sort column need not be among those selected.
        sql += " ORDER BY " + std::string(sort->expression) + (ascending ? " ASC" : " DESC");
    }
    return sql;
}

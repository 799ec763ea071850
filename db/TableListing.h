#pragma once
// The columns a listing of Temp or Main can show, by name: the 16 grid columns and the facts of
// DomainFacts joined to them, each with the kind of value it holds, so that a front end can
// write a value as what it is (a count, a flag, a date) rather than as the grid's text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ListKind {
    kText,
    kCount,     // -1: not measured
    kFlag,      // 0 or 1, -1: not known
    kDate,      // ISO "YYYY-MM-DD" text, empty: none
    kDateTime,  // ISO "YYYY-MM-DDTHH:MM:SSZ" text (UTC), empty: none
};

struct ListColumn {
    std::string_view name;
    ListKind kind;
    std::string_view expression;  // over "t" (the table) and "f" (DomainFacts)
    int gridIndex;                // 0 to 15 for the grid's columns, -1 for the others
};

// Every column in its order: the 16 of the grid, then Status, Expires, Created, Registrar,
// Checked.
std::span<const ListColumn> ListColumns();
// The column of that name, in any case; null for none.
const ListColumn* FindListColumn(std::string_view name);

// One value as stored: null, an integer or a text.
struct ListValue {
    enum class Kind { kNull, kInteger, kText };
    Kind kind = Kind::kNull;
    std::int64_t integer = 0;
    std::string text;
};

// The SELECT of a listing: the columns' expressions over `table` joined with its facts, sorted
// by `sort` (nothing: the table's order) ascending or descending.
std::string ListingSql(std::string_view table, std::span<const ListColumn* const> columns,
                       const ListColumn* sort, bool ascending);

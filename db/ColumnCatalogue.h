#pragma once
// The engines and the columns of the domain tables, in one place: what the grids show, what
// the export and the command line's `list` write, and what a grid reload reads.
//
// Adding a column is one entry of kColumns plus its storage:
//   - a column of Temp and Main: the entry (name, kind, caption, alignment, width) and the
//     column in res/schema.sql (plus whatever opens older files adds it);
//   - a value kept elsewhere (a per-domain table joined for display): the entry with `source`,
//     the SQL expression that gives the value, and `join`, the clause that brings its table in,
//     where `D` names the domain table: {"Status", ColumnKind::Text, "Status", ColumnAlign::Left,
//     90, "F.Status", "LEFT JOIN DomainFacts AS F ON F.URL = D.URL"};
//   - a value of the signals store (looked up by the row's domain as the rows are read): the
//     entry with `signal`, the field of the store's values it shows.
// The first kDescribedColumnCount entries are the grid's 16 columns; their order is the
// settings file's column order, the export's and the CSV header's, and never changes. New
// entries come after them, in the order they are listed: the grid shows them when the user
// chooses them in its column chooser, the export writes them only when asked, and `list`
// names them in --columns (CSV and JSON give every column).

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// How a column's value reads: decides the text of a value in the export and in the grid.
enum class ColumnKind {
    Text,      // as stored
    Count,     // a number; -1 is "not measured yet" ("?" in the grid)
    Flag,      // 1 yes, 0 no, -1 not measured yet: "Yes", "No", "?" in the grid
    YesNo,     // a yes/no field: "Yes" or "No" in the grid and the export
    Date,      // ISO "YYYY-MM-DD" text, shown "%d-%b-%Y"
    DateTime,  // ISO "YYYY-MM-DDTHH:MM:SSZ" text (UTC), shown as stored
    Decimal,   // a real number, shown in its shortest form ("23456788", "0.125")
};

// The fields of the signals store a column can show (db/SignalsStore's SignalValues).
enum class SignalField : unsigned char {
    None,
    CcRank,        // web graph: harmonic centrality position of the domain
    CcHarmonic,    // web graph: harmonic centrality value
    PageRankPos,   // web graph: PageRank position
    Tranco,        // Tranco list rank
    MajesticRank,  // Majestic Million global rank
    RefSubNets,    // Majestic Million: referring subnets
};

enum class ColumnAlign { Left, Right };

struct ColumnInfo {
    std::string_view name;  // column of the tables (or the alias of `source`), export header
    ColumnKind kind;
    std::string_view caption;  // the grid's header text
    ColumnAlign align;
    int width;  // first width in the grid, in pixels
    // Where the value comes from when it is not the domain table's own column `name`: an SQL
    // expression over the table that `join` brings in.
    std::string_view source = {};
    std::string_view join = {};
    // A value of the signals store instead of an SQL value.
    SignalField signal = SignalField::None;

    constexpr bool Joined() const { return !source.empty(); }
    constexpr bool FromSignals() const { return signal != SignalField::None; }
    // Kept in Temp and Main themselves (what a move between them carries).
    constexpr bool Stored() const { return !Joined() && !FromSignals(); }
};

// ---------------------------------------------------------------- engines

// The search engines and directories in engine order: the order of the rows of table Engines,
// of their columns in Temp and Main, and of a job record's engine list. The first
// kSearchEngineCount count links; the rest are directories that list a domain or not.
inline constexpr std::array<std::string_view, 10> kEngineNames{
    "MSN",       "Google", "AOL",   "Altavista", "Hotbot",
    "AllTheWeb", "Alexa",  "Yahoo", "DMOZ",      "LookSmart"};
inline constexpr std::size_t kSearchEngineCount = 7;
// The engines a keyword search can use: every one but the last directory.
inline constexpr std::size_t kKeywordEngineCount = 9;

// The engine of that name (exact spelling), or kEngineNames.size() when none.
constexpr std::size_t EngineIndex(std::string_view name) {
    for (std::size_t i = 0; i < kEngineNames.size(); ++i) {
        if (kEngineNames[i] == name) {
            return i;
        }
    }
    return kEngineNames.size();
}

constexpr bool IsEngineName(std::string_view name) {
    return EngineIndex(name) < kEngineNames.size();
}

// ---------------------------------------------------------------- columns

namespace column_detail {

constexpr ColumnInfo Text(std::string_view name, int width) {
    return {name, ColumnKind::Text, name, ColumnAlign::Left, width};
}
constexpr ColumnInfo Number(std::string_view name, ColumnKind kind, int width = 60) {
    return {name, kind, name, ColumnAlign::Right, width};
}

// The per-domain facts of the registry check, the drop lists and the archive.
inline constexpr std::string_view kFactsJoin = "LEFT JOIN [DomainFacts] AS F ON F.URL = D.URL";

constexpr ColumnInfo Fact(std::string_view name, ColumnKind kind, ColumnAlign align, int width,
                          std::string_view source) {
    return {name, kind, name, align, width, source, kFactsJoin};
}
constexpr ColumnInfo Signal(std::string_view name, SignalField field,
                            ColumnKind kind = ColumnKind::Count) {
    return {name, kind, name, ColumnAlign::Right, 70, {}, {}, field};
}

}  // namespace column_detail

inline constexpr std::size_t kDescribedColumnCount = 16;

inline constexpr auto kColumns = std::to_array<ColumnInfo>({
    column_detail::Text("URL", 150),
    column_detail::Number(kEngineNames[0], ColumnKind::Count),
    column_detail::Number(kEngineNames[1], ColumnKind::Count),
    column_detail::Number(kEngineNames[2], ColumnKind::Count),
    column_detail::Number(kEngineNames[3], ColumnKind::Count),
    column_detail::Number(kEngineNames[4], ColumnKind::Count),
    column_detail::Number(kEngineNames[5], ColumnKind::Count),
    column_detail::Number(kEngineNames[6], ColumnKind::Count),
    column_detail::Number("Total", ColumnKind::Count),
    column_detail::Number(kEngineNames[7], ColumnKind::Flag),
    column_detail::Number(kEngineNames[8], ColumnKind::Flag),
    column_detail::Number(kEngineNames[9], ColumnKind::Flag),
    column_detail::Number("RegAvailable", ColumnKind::Flag),
    column_detail::Number("ExpiryDate", ColumnKind::Date, 80),
    column_detail::Number("Monitoring", ColumnKind::YesNo),
    column_detail::Text("Notes", 200),
    // The registry's word on the domain.
    column_detail::Fact("Status", ColumnKind::Text, ColumnAlign::Left, 90, "F.Status"),
    column_detail::Fact("Expires", ColumnKind::Date, ColumnAlign::Right, 80, "F.Expires"),
    column_detail::Fact("Created", ColumnKind::Date, ColumnAlign::Right, 80, "F.Created"),
    column_detail::Fact("Registrar", ColumnKind::Text, ColumnAlign::Left, 150, "F.Registrar"),
    column_detail::Fact("Checked", ColumnKind::DateTime, ColumnAlign::Right, 130, "F.Checked"),
    // Where the name came from: a drop list or a zone diff.
    column_detail::Fact("DropDate", ColumnKind::Date, ColumnAlign::Right, 80, "F.DropDate"),
    column_detail::Fact("LeftZone", ColumnKind::Date, ColumnAlign::Right, 80, "F.LeftZone"),
    column_detail::Fact("Source", ColumnKind::Text, ColumnAlign::Left, 100, "F.Source"),
    // The web archive's captures.
    column_detail::Fact("ArchiveFirst", ColumnKind::Date, ColumnAlign::Right, 80, "F.ArchiveFirst"),
    column_detail::Fact("ArchiveLast", ColumnKind::Date, ColumnAlign::Right, 80, "F.ArchiveLast"),
    column_detail::Fact("ArchiveCaptures", ColumnKind::Count, ColumnAlign::Right, 70,
                        "F.ArchiveCaptures"),
    column_detail::Fact("ArchiveLastOk", ColumnKind::Date, ColumnAlign::Right, 80,
                        "F.ArchiveLastOk"),
    // The signals store: empty where the domain is in none of its lists.
    column_detail::Signal("CCRank", SignalField::CcRank),
    column_detail::Signal("CCHarmonic", SignalField::CcHarmonic, ColumnKind::Decimal),
    column_detail::Signal("PageRankPos", SignalField::PageRankPos),
    column_detail::Signal("Tranco", SignalField::Tranco),
    column_detail::Signal("MajesticRank", SignalField::MajesticRank),
    column_detail::Signal("RefSubNets", SignalField::RefSubNets),
});
static_assert(kColumns.size() >= kDescribedColumnCount);

// Every column of the grid, the export and `list`, in order.
constexpr std::span<const ColumnInfo> GridColumns() {
    return kColumns;
}
constexpr int GridColumnCount() {
    return static_cast<int>(kColumns.size());
}

// The column of that name (SQL names ignore case), or -1.
constexpr int ColumnIndex(std::string_view name) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const std::string_view candidate = kColumns[i].name;
        bool same = candidate.size() == name.size();
        for (std::size_t k = 0; same && k < name.size(); ++k) {
            same = lower(candidate[k]) == lower(name[k]);
        }
        if (same) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The column that holds engine `engine`'s count or listed flag.
constexpr int EngineColumn(std::size_t engine) {
    return engine < kEngineNames.size() ? ColumnIndex(kEngineNames[engine]) : -1;
}

inline constexpr int kUrlColumn = ColumnIndex("URL");
inline constexpr int kTotalColumn = ColumnIndex("Total");
inline constexpr int kRegAvailableColumn = ColumnIndex("RegAvailable");
inline constexpr int kExpiryDateColumn = ColumnIndex("ExpiryDate");
inline constexpr int kMonitoringColumn = ColumnIndex("Monitoring");
inline constexpr int kNotesColumn = ColumnIndex("Notes");

// The entry of column `index`, or null outside the catalogue.
const ColumnInfo* FindColumn(int index);
// The entry of the column of that name (any case), or null.
const ColumnInfo* FindColumn(std::string_view name);

// ---------------------------------------------------------------- column lists

namespace column_detail {

// The names of `names`, joined by `separator`, as a constant text.
template <const auto& names, char separator>
struct Joined {
    static constexpr std::size_t kSize = [] {
        std::size_t size = names.empty() ? 0 : names.size() - 1;
        for (const std::string_view name : names) {
            size += name.size();
        }
        return size;
    }();
    static constexpr std::array<char, kSize + 1> kText = [] {
        std::array<char, kSize + 1> text{};
        std::size_t at = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) {
                text[at++] = separator;
            }
            for (const char c : names[i]) {
                text[at++] = c;
            }
        }
        return text;
    }();
    static constexpr std::string_view kView{kText.data(), kSize};
};

constexpr std::array<std::string_view, kDescribedColumnCount> DescribedNames() {
    std::array<std::string_view, kDescribedColumnCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = kColumns[i].name;
    }
    return names;
}
inline constexpr auto kDescribedNames = DescribedNames();

constexpr std::array<std::string_view, kEngineNames.size() + 1> UrlAndEngines() {
    std::array<std::string_view, kEngineNames.size() + 1> names{"URL"};
    for (std::size_t i = 0; i < kEngineNames.size(); ++i) {
        names[i + 1] = kEngineNames[i];
    }
    return names;
}
inline constexpr auto kUrlAndEngines = UrlAndEngines();

}  // namespace column_detail

// The 16 shown columns in their fixed order ("URL,MSN,...,Notes"), and the 11-column list of
// URL and one value per engine.
inline constexpr std::string_view kColumnList16 =
    column_detail::Joined<column_detail::kDescribedNames, ','>::kView;
inline constexpr std::string_view kColumnList11 =
    column_detail::Joined<column_detail::kUrlAndEngines, ','>::kView;
// The engine names joined by ",".
inline constexpr std::string_view kEngineList = column_detail::Joined<kEngineNames, ','>::kView;

// Every column of the catalogue, joined by ",".
std::string ColumnListText();
// The columns stored in Temp and Main themselves (not joined), joined by ",": what a move
// between the two tables carries.
std::string StoredColumnListText();
// The engines from `first` on, `count` of them at most, separated by `separator`.
std::string EngineNamesText(std::size_t first, std::size_t count, std::string_view separator);

// Total as the sum of the measured search-engine counts: an unmeasured engine (-1) adds
// nothing, and only a row that no search engine has measured keeps -1.
std::string TotalSumExpression();
// The sum an earlier version stored, unmeasured engines' -1 included ("MSN+Google+...").
std::string PlainEngineSum();

// The SELECT that reads every SQL column of the catalogue (not the signals store's) of `table`
// (Temp or Main) with the joins the columns name, ordered by `sort` (a column name and " ASC"/"
// DESC"; empty: the table's order).
std::string CatalogueSelect(std::string_view table, std::string_view sort = {});
// The same over any list of columns.
std::string CatalogueSelect(std::span<const ColumnInfo> columns, std::string_view table,
                            std::string_view sort);

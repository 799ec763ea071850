/*
 * Lookups and generated texts over the column and engine tables. A column is found by index, or by
 * a name that ColumnIndex turns into an index. Column names are joined into comma lists, and the
 * SQL for Total is built here. The catalogue SELECT turns the entries into pointers and hands them
 * to CatalogueRowsSql.
 */
#include "db/ColumnCatalogue.h"

#include <vector>

#include "db/CatalogueRows.h"

const ColumnInfo* FindColumn(int index) {
    // ColumnIndex's -1 for an unknown name lands here and gives null.
    if (index < 0 || index >= GridColumnCount()) {
        return nullptr;
    }
    return &kColumns[static_cast<std::size_t>(index)];
}

const ColumnInfo* FindColumn(std::string_view name) {
    return FindColumn(ColumnIndex(name));
}

namespace {

std::string JoinNames(bool storedOnly) {
    std::string text;
    for (const ColumnInfo& column : GridColumns()) {
        if (storedOnly && !column.Stored()) {
            continue;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += column.name;
    }
    return text;
}

}  // namespace

std::string ColumnListText() {
    return JoinNames(false);
}

std::string StoredColumnListText() {
    return JoinNames(true);
}

std::string EngineNamesText(std::size_t first, std::size_t count, std::string_view separator) {
    std::string text;
    // Stops at the last engine even when count runs past it: (7, 10, ",") gives
    // "Yahoo,DMOZ,LookSmart", and a first beyond the list gives "".
    for (std::size_t i = first; i < kEngineNames.size() && i - first < count; ++i) {
        if (i > first) {
            text += separator;
        }
        text += kEngineNames[i];
    }
    return text;
}

std::string TotalSumExpression() {
    std::string measured;
    std::string sum;
    for (std::size_t i = 0; i < kSearchEngineCount; ++i) {
        const std::string name(kEngineNames[i]);
        measured += (i ? "," : "") + name;
        sum += (i ? "+max(" : "max(") + name + ",0)";
    }
    // With MSN 5 and every other search engine -1, max over all is 5, not below 0, so the sum is
    // 5+0+...+0 = 5; only when all seven are -1 is the result -1.
    return "CASE WHEN max(" + measured + ")<0 THEN -1 ELSE " + sum + " END";
}

std::string PlainEngineSum() {
    return EngineNamesText(0, kSearchEngineCount, "+");
}

std::string CatalogueSelect(std::string_view table, std::string_view sort) {
    return CatalogueSelect(GridColumns(), table, sort);
}

std::string CatalogueSelect(std::span<const ColumnInfo> columns, std::string_view table,
                            std::string_view sort) {
    std::vector<const ColumnInfo*> pointers;
    pointers.reserve(columns.size());
    for (const ColumnInfo& column : columns) {
        pointers.push_back(&column);
    }
    // withUrl is false: no trailing D.URL is read, because no signal look-ups follow this SELECT.
    return CatalogueRowsSql(pointers, table, sort, false);
}

/*
 * Compares two readings of the monitored rows and writes one line for each watched cell whose
 * value changed. The earlier rows are indexed by their lowercased domain. Each later row then
 * looks up its match and compares cell by cell with blanks trimmed, column c being cell c+1.
 */
#include "app/StatusChanges.h"
#include "base/PlainText.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A cell of blanks only is an empty one.
std::string_view Trimmed(std::string_view cell) {
    while (!cell.empty() && cell.front() == ' ') {
        cell.remove_prefix(1);
    }
    while (!cell.empty() && cell.back() == ' ') {
        cell.remove_suffix(1);
    }
    return cell;
}

std::string_view Shown(std::string_view cell) {
    return cell.empty() ? std::string_view("(none)") : cell;
}

// A registry check that could not tell (unknown) says nothing new about a domain.
bool SaysNothing(std::string_view column, std::string_view now) {
    return column == "Status" && (now.empty() || now == "unknown");
}

}  // namespace

std::vector<std::string> DescribeStatusChanges(std::span<const std::string_view> columns,
                                               const std::vector<std::vector<std::string>>& before,
                                               const std::vector<std::vector<std::string>>& after) {
    // Keys are lowercased domains; a domain repeated in `before` keeps its first row, because
    // emplace does not overwrite. The pointers stay valid because `before` outlives the map.
    std::unordered_map<std::string, const std::vector<std::string>*> earlier;
    for (const auto& row : before) {
        if (!row.empty()) {
            earlier.emplace(LowerCase(row.front()), &row);
        }
    }
    std::vector<std::string> lines;
    for (const auto& row : after) {
        if (row.empty()) {
            continue;
        }
        const auto found = earlier.find(LowerCase(row.front()));
        if (found == earlier.end()) {
            continue;
        }
        const std::vector<std::string>& old = *found->second;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // A row shorter than the column list reads its missing cells as empty.
            const std::string_view was =
                Trimmed(c + 1 < old.size() ? old[c + 1] : std::string_view());
            const std::string_view now =
                Trimmed(c + 1 < row.size() ? row[c + 1] : std::string_view());
            // A Status that turned unknown or empty gives no line, but one leaving unknown does:
            // unknown -> redemption is reported.
            if (was != now && !SaysNothing(columns[c], now)) {
                lines.push_back(row.front() + ": " + std::string(columns[c]) + " " +
                                std::string(Shown(was)) + " -> " + std::string(Shown(now)));
            }
        }
    }
    return lines;
}

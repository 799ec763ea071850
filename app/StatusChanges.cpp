#include "app/StatusChanges.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

std::string_view Shown(std::string_view cell) {
    return cell.empty() ? std::string_view("(none)") : cell;
}

}  // namespace

std::vector<std::string> DescribeStatusChanges(std::span<const std::string_view> columns,
                                               const std::vector<std::vector<std::string>>& before,
                                               const std::vector<std::vector<std::string>>& after) {
    std::unordered_map<std::string, const std::vector<std::string>*> earlier;
    for (const auto& row : before) {
        if (!row.empty()) {
            earlier.emplace(Lower(row.front()), &row);
        }
    }
    std::vector<std::string> lines;
    for (const auto& row : after) {
        if (row.empty()) {
            continue;
        }
        const auto found = earlier.find(Lower(row.front()));
        if (found == earlier.end()) {
            continue;
        }
        const std::vector<std::string>& old = *found->second;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string_view was = c + 1 < old.size() ? old[c + 1] : std::string_view();
            const std::string_view now = c + 1 < row.size() ? row[c + 1] : std::string_view();
            if (was != now) {
                lines.push_back(row.front() + ": " + std::string(columns[c]) + " " +
                                std::string(Shown(was)) + " -> " + std::string(Shown(now)));
            }
        }
    }
    return lines;
}

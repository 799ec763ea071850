#pragma once
// What changed in the status of monitored domains between two readings of a table: the rows
// as the grids show them (the domain first, then the watched columns), matched by domain
// without regard to case. A scheduled run reports each change in its output and the log.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The columns whose change is a change of status: can the domain be registered, when does it
// expire, and where the registry says it stands (available, redemption, pending delete...).
// The list to read is the domain and these; the registry's status comes from its facts table.
inline constexpr std::array<std::string_view, 3> kStatusColumns{"RegAvailable", "ExpiryDate",
                                                                "Status"};
inline constexpr std::string_view kStatusColumnList =
    "URL,RegAvailable,ExpiryDate,"
    "(SELECT Status FROM [DomainFacts] WHERE [DomainFacts].URL=[Main].URL) AS Status";

// One line per changed cell, in the order of `after`: "DOMAIN: COLUMN OLD -> NEW", an empty
// cell written as "(none)". `columns` names the cells after the domain. Rows that are in one
// reading only are no change of status.
std::vector<std::string> DescribeStatusChanges(std::span<const std::string_view> columns,
                                               const std::vector<std::vector<std::string>>& before,
                                               const std::vector<std::vector<std::string>>& after);

#pragma once
// The text of the CSV export: one value as a field, one row of values as a line.

#include <string>
#include <string_view>
#include <vector>

// Fields of a line are separated by a comma and a blank; a line ends with CR LF.
inline constexpr std::string_view kCsvSeparator = ", ";
inline constexpr std::string_view kCsvLineEnd = "\r\n";

// Appends `value` as one field: a text holding a comma, a double quote or a line break is put
// in double quotes with its inner quotes doubled, so that it stays one field; any other text
// goes in as it is.
void AppendCsvField(std::string& line, std::string_view value);

// Appends one row: the fields in order, separated by kCsvSeparator, then kCsvLineEnd.
void AppendCsvRow(std::string& out, const std::vector<std::string>& fields);

#pragma once
// The text of the CSV export: one value as a field, one row of values as a line.

#include <string>
#include <string_view>
#include <vector>

// Fields of a line are separated by a comma and a blank; a line ends with CR LF.
inline constexpr std::string_view kCsvSeparator = ", ";
inline constexpr std::string_view kCsvLineEnd = "\r\n";

// The layouts of an export file. kClassic: fields separated by ", ", as this program's files
// have always been (other tools of the user may read them so). kRfc4180: fields separated by a
// plain comma and quoted as RFC 4180 asks, which any CSV reader takes cell by cell.
enum class CsvFormat { kClassic, kRfc4180 };

// Appends `value` as one field: a text holding a comma, a double quote or a line break is put
// in double quotes with its inner quotes doubled, so that it stays one field; any other text
// goes in as it is.
void AppendCsvField(std::string& line, std::string_view value);

// Appends one row: the fields in order, separated by kCsvSeparator, then kCsvLineEnd.
void AppendCsvRow(std::string& out, const std::vector<std::string>& fields);

// A text a spreadsheet would run as a formula (it starts with "=", "+", "-", "@", a tab or a CR,
// and is no plain number such as "-1" or "1.5e+03") with a leading "'", so that it is shown as
// text; any other text unchanged.
std::string NeutraliseFormula(std::string_view value);

// Appends one row of an export in `format`, every field neutralised first (NeutraliseFormula).
// kClassic: as AppendCsvRow. kRfc4180: fields separated by ",", a field in double quotes (inner
// quotes doubled) when it holds a comma, a double quote, CR or LF, or begins or ends with a
// blank; CR LF at the end.
void AppendExportRow(std::string& out, const std::vector<std::string>& fields, CsvFormat format);

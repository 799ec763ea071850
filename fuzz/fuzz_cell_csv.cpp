// Value-to-text of a table cell and the CSV lines of the export. Input, one per line: the
// column name, an integer, a real ("nan" and "inf" included); then a text value.
//
// Every text is written as a CSV field and as part of a row, and read back with a small
// reader of the export's format (", " between fields, CR LF at the end, fields holding a
// comma, a double quote or a line break in double quotes with inner quotes doubled); the
// export's rows of both layouts are read back too, every cell neutralised where a spreadsheet
// would run it.

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "db/CellText.h"
#include "db/CsvText.h"

namespace {

using fuzz::Check;

// A reader of either layout: `separator` is ", " (classic) or "," (RFC 4180).
std::optional<std::vector<std::string>> ReadCsvRow(std::string_view line,
                                                   std::string_view separator = ", ") {
    if (!line.ends_with("\r\n")) {
        return std::nullopt;
    }
    line.remove_suffix(2);
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
        std::string field;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) {
                    return std::nullopt;  // no closing quote
                }
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i];
            }
        } else {
            std::size_t end = line.find(',', i);
            if (end == std::string_view::npos) {
                end = line.size();
            }
            field = line.substr(i, end - i);
            if (field.find_first_of("\"\r\n") != std::string::npos) {
                return std::nullopt;  // such a field should have been quoted
            }
            i = end;
        }
        fields.push_back(std::move(field));
        if (i == line.size()) {
            return fields;
        }
        if (line.substr(i, separator.size()) != separator) {
            return std::nullopt;
        }
        i += separator.size();
    }
}

bool IsExpiryText(std::string_view s) {
    // "DD-Mon-YYYY" with an English month abbreviation.
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (s.size() != 11 || s[2] != '-' || s[6] != '-') {
        return false;
    }
    const std::size_t month = kMonths.find(s.substr(3, 3));
    return month != std::string_view::npos && month % 3 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::AsText(data, size);
    const std::string_view column = fuzz::TakeLine(rest);
    const std::int64_t integer =
        fuzz::ParseNumber(fuzz::TakeLine(rest), std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
    const std::string_view realLine = fuzz::TakeLine(rest);
    double real = 0.0;
    std::from_chars(realLine.data(), realLine.data() + realLine.size(), real);
    const std::string_view text = rest;

    const CellValue values[] = {
        {CellValue::Kind::Null, 0, 0.0, {}},
        {CellValue::Kind::Integer, integer, 0.0, {}},
        {CellValue::Kind::Real, 0, real, {}},
        {CellValue::Kind::Text, 0, 0.0, text},
    };
    std::vector<std::string> row{std::string(column), std::string(text)};
    for (const std::string_view name : {column, std::string_view("Monitoring"),
                                        std::string_view("ExpiryDate"), std::string_view("URL")}) {
        for (const CellValue& value : values) {
            const std::string shown = ValueToText(name, value);
            Check(!shown.empty());  // an empty value shows as one blank
            row.push_back(shown);
        }
    }
    // The grid's columns show integers as decimals that read back unchanged.
    const std::string decimal = ValueToText("Google", values[1]);
    std::int64_t back = 0;
    const auto parsed = std::from_chars(decimal.data(), decimal.data() + decimal.size(), back);
    Check(parsed.ec == std::errc() && parsed.ptr == decimal.data() + decimal.size() &&
          back == integer);
    const std::string expiry = FormatExpiryDate(text);
    Check(expiry == text ||
          (text.size() == 10 && IsExpiryText(expiry) && expiry.substr(7) == text.substr(0, 4)));
    for (int c = -1; c <= 16; ++c) {
        (void)ColumnName(c);
        const std::string shown = DisplayText(c, text);
        Check(!text.starts_with('-') || shown == "?" || shown == "0");
    }

    for (const std::string& value : row) {
        std::string line;
        AppendCsvField(line, value);
        line += kCsvLineEnd;
        const auto fields = ReadCsvRow(line);
        Check(fields && fields->size() == 1 && fields->front() == value);
    }
    std::string line;
    AppendCsvRow(line, row);
    const auto fields = ReadCsvRow(line);
    Check(fields && *fields == row);

    // The export's rows: a cell a spreadsheet would run gets a leading "'" (a plain number
    // stays), and either layout reads back cell by cell as neutralised.
    std::vector<std::string> safe;
    for (const std::string& value : row) {
        std::string shown = NeutraliseFormula(value);
        Check(shown == value || shown == "'" + value);
        Check(shown.empty() ||
              std::string_view("=+-@\t\r").find(shown.front()) == std::string_view::npos ||
              shown == value);
        safe.push_back(std::move(shown));
    }
    for (const CsvFormat format : {CsvFormat::kClassic, CsvFormat::kRfc4180}) {
        std::string exported;
        AppendExportRow(exported, row, format);
        const auto back = ReadCsvRow(exported, format == CsvFormat::kClassic ? ", " : ",");
        Check(back && *back == safe);
    }
    return 0;
}

/*
 * Builds the CSV export's text. A field is quoted only when it has to be, and rows are joined with
 * either the classic ", " separator or a plain comma. AppendCsvRow writes fields as given.
 * AppendExportRow first neutralises each field against being read as a formula and then quotes it,
 * so any added "'" ends up inside the quotes.
 */
#include "db/CsvText.h"

namespace {

// `value` between double quotes, each double quote in it doubled.
void AppendQuoted(std::string& line, std::string_view value) {
    line += '"';
    for (const char c : value) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

}  // namespace

void AppendCsvField(std::string& line, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += value;
        return;
    }
    AppendQuoted(line, value);
}

void AppendCsvRow(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            // The separator goes only between fields; an empty list writes just the line end.
            out += kCsvSeparator;
        }
        AppendCsvField(out, fields[i]);
    }
    out += kCsvLineEnd;
}

namespace {

// "-1", "+3", "12.5", "1.000000e+05": numbers as the value texts write them.
bool IsPlainNumber(std::string_view text) {
    // Accepted: "-1", "+.5", "5." and "1.000000e+05". Rejected: "-x", "1e", "1.2.3" (the second
    // point stops the loop short of the end).
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    bool point = false;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point))) {
        point = point || text[i] == '.';
        ++i;
    }
    // At least one digit is needed, so "", "-" and "." are not numbers.
    if (i == digitsStart || text.substr(digitsStart, i - digitsStart) == ".") {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        const std::size_t exponentStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        if (i == exponentStart) {
            return false;
        }
    }
    return i == text.size();
}

void AppendRfc4180Field(std::string& line, std::string_view value) {
    // Unlike the classic field, a leading or trailing blank is also quoted here, so readers that
    // trim fields keep it.
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote) {
        line += value;
        return;
    }
    AppendQuoted(line, value);
}

}  // namespace

std::string NeutraliseFormula(std::string_view value) {
    // "-1" and "" stay as they are, while "=SUM(A1)" and "-x" gain a leading "'".
    if (value.empty() ||
        std::string_view("=+-@\t\r").find(value.front()) == std::string_view::npos ||
        IsPlainNumber(value)) {
        return std::string(value);
    }
    return "'" + std::string(value);
}

void AppendExportRow(std::string& out, const std::vector<std::string>& fields, CsvFormat format) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += format == CsvFormat::kClassic ? kCsvSeparator : std::string_view(",");
        }
        // Neutralised before quoting, so "=a,b" is written as "'=a,b" inside double quotes.
        const std::string field = NeutraliseFormula(fields[i]);
        if (format == CsvFormat::kClassic) {
            AppendCsvField(out, field);
        } else {
            AppendRfc4180Field(out, field);
        }
    }
    out += kCsvLineEnd;
}

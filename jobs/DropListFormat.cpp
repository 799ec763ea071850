/*
 * Reads a drop list in one of several layouts into normalised rows of name and YYYY-MM-DD date,
 * counting lines that give no usable name. ParseDropList inflates gzip data first, settles the
 * layout (guessing it when Auto), and sets the source. It then hands the text to ReadReleaseJson,
 * ReadNames or ReadCsv. Every name passes NormaliseDropName and every date NormaliseDropDate, so
 * an unclear date becomes empty while the row is kept. The name and date rules and the CSV
 * splitter are also public for other callers.
 */
#include "jobs/DropListFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/PlainText.h"
#include "db/DomainImport.h"
#include "jobs/GzipData.h"

namespace {

// Serves both directions: DropFormatFromName matches the lowered name here, and DropFormatName
// falls back to "auto" for a value missing from the table.
constexpr std::array<std::pair<std::string_view, DropFormat>, 7> kFormatNames{{
    {"auto", DropFormat::Auto},
    {"nask", DropFormat::Nask},
    {"nominet", DropFormat::Nominet},
    {"iis", DropFormat::Iis},
    {"dropcatch", DropFormat::DropCatch},
    {"csv", DropFormat::Csv},
    {"list", DropFormat::List},
}};

// Header cells that name the domain column of a CSV, and those that name a date column.
constexpr std::array<std::string_view, 7> kDomainHeaders{
    "domain", "domain name", "domainname", "name", "domain_name", "url", "dropped domain"};
constexpr std::array<std::string_view, 9> kDateHeaders{
    "drop date",  "drop time utc", "dropdate",      "drop_date",  "release date",
    "release_at", "delete date",   "deletion date", "expiry date"};

std::string_view FirstLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// "YYYY-MM-DD hh:mm" at the start of a line: the time stamp that heads a list of deleted names.
bool IsTimeStampLine(std::string_view line) {
    // Only the digits of the hour and the ':' are checked after the space; the minutes are not
    // read, but the line must still be at least 16 bytes long.
    return line.size() >= 16 && IsDigits(line.substr(0, 4)) && line[4] == '-' &&
           IsDigits(line.substr(5, 2)) && line[7] == '-' && IsDigits(line.substr(8, 2)) &&
           line[10] == ' ' && IsDigits(line.substr(11, 2)) && line[13] == ':';
}

// Takes the first of ',', ';' and tab, in that order, that occurs anywhere in the header, so
// "Domain;Note, x" splits at ','. A header with none of them falls back to ','.
char CsvDelimiter(std::string_view header) {
    for (const char c : {',', ';', '\t'}) {
        if (header.find(c) != std::string_view::npos) {
            return c;
        }
    }
    return ',';
}

// A header with an unclosed quote gives no cells, so neither FindColumn nor the format tests find
// anything in it.
std::vector<std::string> HeaderCells(std::string_view line) {
    std::vector<std::string> cells;
    if (auto split = SplitCsvLine(line, CsvDelimiter(line))) {
        for (const std::string& cell : *split) {
            cells.push_back(LowerCase(TrimBlanks(cell)));
        }
    }
    return cells;
}

// The names array sets the priority, not the column order. For a header "name,domain" this returns
// 1, because "domain" comes before "name" in kDomainHeaders; -1 when no name matches.
template <std::size_t N>
int FindColumn(const std::vector<std::string>& cells,
               const std::array<std::string_view, N>& names) {
    for (const std::string_view name : names) {
        const auto at = std::find(cells.begin(), cells.end(), name);
        if (at != cells.end()) {
            return static_cast<int>(at - cells.begin());
        }
    }
    return -1;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Gives empty for years outside 1900 to 9999, months outside 1 to 12 and days past the month's
// end: 2024-02-29 passes, 2025-02-29 gives empty.
std::string IsoDate(int year, int month, int day) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return {};
    }
    const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day > last) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// Expects digits only; callers check that first and pass at most four digits, so the value cannot
// overflow.
int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// The names of a list that has no header: one name a line (the first token of the line).
void ReadNames(const std::vector<std::string>& lines, std::size_t first, DropList& list,
               const std::string& dropDate) {
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::string_view token = TrimBlanks(lines[i]);
        if (token.empty() || token.front() == '#' || token.front() == ';') {
            continue;
        }
        for (const std::string_view scheme : {"http://", "https://"}) {
            if (token.size() > scheme.size() &&
                LowerCase(token.substr(0, scheme.size())) == scheme) {
                token.remove_prefix(scheme.size());
            }
        }
        token = token.substr(0, token.find_first_of(" \t,;/"));
        if (auto name = NormaliseDropName(token)) {
            list.rows.push_back({std::move(*name), dropDate});
        } else {
            ++list.skipped;
        }
    }
}

// The delimiter of the header line is used for every row. A row with an unclosed quote or too few
// cells for the domain column is counted as skipped. A missing or unclear date cell leaves the
// date empty but keeps the row.
void ReadCsv(const std::vector<std::string>& lines, DropList& list) {
    if (lines.empty()) {
        return;
    }
    const char delimiter = CsvDelimiter(lines.front());
    const std::vector<std::string> header = HeaderCells(lines.front());
    const int domainColumn = FindColumn(header, kDomainHeaders);
    const int dateColumn = FindColumn(header, kDateHeaders);
    const auto tldAt = std::find(header.begin(), header.end(), "tld");
    const int tldColumn = tldAt == header.end() ? -1 : static_cast<int>(tldAt - header.begin());
    if (domainColumn < 0) {
        list.error = "the CSV header names no domain column";
        return;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto cells = SplitCsvLine(lines[i], delimiter);
        if (!cells || static_cast<int>(cells->size()) <= domainColumn) {
            ++list.skipped;
            continue;
        }
        std::string text(TrimBlanks((*cells)[domainColumn]));
        // A drop-catcher may give the name without its TLD, the TLD in a column of its own.
        if (tldColumn >= 0 && static_cast<int>(cells->size()) > tldColumn &&
            text.find('.') == std::string::npos) {
            // A name "example" with a TLD cell ".com" or "com" both become "example.com"; a name
            // that already holds a dot ignores the TLD cell.
            const std::string_view tld = TrimBlanks((*cells)[tldColumn]);
            text += '.';
            text += tld.substr(tld.starts_with('.') ? 1 : 0);
        }
        auto name = NormaliseDropName(text);
        if (!name) {
            ++list.skipped;
            continue;
        }
        std::string date;
        if (dateColumn >= 0 && static_cast<int>(cells->size()) > dateColumn) {
            date = NormaliseDropDate((*cells)[dateColumn]);
        }
        list.rows.push_back({std::move(*name), std::move(date)});
    }
}

// Takes the document itself when it is an array, else the first array-valued member in the
// object's key order; nullptr when there is none.
const nlohmann::json* ReleaseEntries(const nlohmann::json& document) {
    if (document.is_array()) {
        return &document;
    }
    if (document.is_object()) {
        for (const auto& [key, value] : document.items()) {
            if (value.is_array()) {
                return &value;
            }
        }
    }
    return nullptr;
}

void ReadReleaseJson(std::string_view text, DropList& list) {
    // Parsing without exceptions marks broken JSON as discarded, which is then reported like a
    // document with no array.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json* entries = document.is_discarded() ? nullptr : ReleaseEntries(document);
    if (entries == nullptr) {
        list.error = "the release list is not JSON with a list of names";
        return;
    }
    // An entry is either a string or an object whose "name", or failing that "domain", is a
    // string. The date comes from the first of "release_at", "release_date" and "date" that is a
    // string. Numbers, nulls and other values are counted as skipped.
    for (const nlohmann::json& entry : *entries) {
        const nlohmann::json* name = nullptr;
        if (entry.is_string()) {
            name = &entry;
        } else if (entry.is_object()) {
            for (const char* key : {"name", "domain"}) {
                if (entry.contains(key) && entry[key].is_string()) {
                    name = &entry[key];
                    break;
                }
            }
        }
        auto normalised =
            name != nullptr ? NormaliseDropName(name->get_ref<const std::string&>()) : std::nullopt;
        if (!normalised) {
            ++list.skipped;
            continue;
        }
        std::string date;
        if (entry.is_object()) {
            for (const char* key : {"release_at", "release_date", "date"}) {
                if (entry.contains(key) && entry[key].is_string()) {
                    date = NormaliseDropDate(entry[key].get_ref<const std::string&>());
                    break;
                }
            }
        }
        list.rows.push_back({std::move(*normalised), std::move(date)});
    }
}

}  // namespace

// Matching is on the lowered text, so "NASK" and "Nask" both give Nask.
std::optional<DropFormat> DropFormatFromName(std::string_view name) {
    const std::string lower = LowerCase(name);
    for (const auto& [text, format] : kFormatNames) {
        if (lower == text) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view DropFormatName(DropFormat format) {
    for (const auto& [text, value] : kFormatNames) {
        if (value == format) {
            return text;
        }
    }
    return "auto";
}

// The tests run in order and the first match wins. JSON is recognised by '[' or '{' among the
// first 64 bytes after a UTF-8 byte order mark and blanks. Then comes a time stamp first line,
// then the header cells. A one-cell header "domain" is no CSV: it becomes a List, and that header
// line is then counted as a skipped name.
DropFormat RecogniseDropFormat(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::string_view start = TrimBlanks(text.substr(0, 64));
    if (start.starts_with('[') || start.starts_with('{')) {
        return DropFormat::Iis;
    }
    const std::string_view first = FirstLine(text);
    if (IsTimeStampLine(first)) {
        return DropFormat::Nask;
    }
    const std::vector<std::string> header = HeaderCells(first);
    const auto has = [&header](std::string_view cell) {
        return std::find(header.begin(), header.end(), cell) != header.end();
    };
    if (has("roid") && has("domain")) {
        return DropFormat::Nominet;
    }
    if (has("domain") && has("tld") && has("drop date")) {
        return DropFormat::DropCatch;
    }
    if (header.size() > 1 && FindColumn(header, kDomainHeaders) >= 0) {
        return DropFormat::Csv;
    }
    return DropFormat::List;
}

DropList ParseDropList(std::string_view bytes, DropFormat format, std::string_view fileName,
                       std::size_t inflateLimit) {
    DropList list;
    // Declared outside the gzip branch because `bytes` is re-pointed at its buffer and must stay
    // valid until the list is read.
    std::optional<std::string> inflated;
    if (LooksGzip(bytes)) {
        inflated = GunzipData(bytes, inflateLimit);
        if (!inflated) {
            list.error = "the gzip data is damaged, cut short or too large";
            return list;
        }
        bytes = *inflated;
    }
    // An Auto request is resolved only after inflating, so the layout is judged from the real
    // text.
    list.format = format == DropFormat::Auto ? RecogniseDropFormat(bytes) : format;
    // A CSV is named after its file, without a ".gz" that the list was compressed with.
    std::string_view csvName = fileName;
    if (csvName.ends_with(".gz")) {
        csvName.remove_suffix(3);
    }
    // DropCatch, Csv and List lists all get the "csv:" source with the file name minus ".gz".
    switch (list.format) {
        case DropFormat::Nask:
            list.source = "nask";
            break;
        case DropFormat::Nominet:
            list.source = "nominet";
            break;
        case DropFormat::Iis:
            list.source = "iis";
            break;
        default:
            list.source = "csv:" + std::string(csvName);
            break;
    }
    if (list.format == DropFormat::Iis) {
        ReadReleaseJson(bytes, list);
        return list;
    }
    const std::vector<std::string> lines = DecodeImportLines(bytes);
    switch (list.format) {
        case DropFormat::Nask: {
            // The time stamp says when the names were deleted: that is when they became free.
            const std::string date =
                lines.empty() ? std::string() : NormaliseDropDate(lines.front());
            ReadNames(lines, lines.empty() || date.empty() ? 0 : 1, list, date);
            break;
        }
        case DropFormat::List:
            ReadNames(lines, 0, list, {});
            break;
        default:
            ReadCsv(lines, list);
            break;
    }
    return list;
}

// The 253-byte limit applies after the blanks and one trailing dot are removed. The loop runs to i
// == size so that the last label is checked too. " Example.COM. " gives "example.com", while
// "a..b", "-a.com" and "localhost" give nullopt.
std::optional<std::string> NormaliseDropName(std::string_view text) {
    text = TrimBlanks(text);
    if (text.ends_with('.')) {
        text.remove_suffix(1);
    }
    if (text.empty() || text.size() > 253) {
        return std::nullopt;
    }
    std::string name = LowerCase(text);
    std::size_t labelStart = 0;
    int labels = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '.') {
            const std::size_t length = i - labelStart;
            if (length == 0 || length > 63 || name[labelStart] == '-' || name[i - 1] == '-') {
                return std::nullopt;
            }
            ++labels;
            labelStart = i + 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(name[i]);
        if (!(std::isalnum(c) || c == '-' || c >= 0x80)) {
            return std::nullopt;
        }
    }
    if (labels < 2) {
        return std::nullopt;
    }
    return name;
}

// The year-first form needs the same separator in both places and no digit right after the day. So
// "2026-10-03T04:00:00Z" and "2026/10/03" give "2026-10-03", while "2026-10/03" and "2026-1-3"
// fall through to the day-first test and fail there.
std::string NormaliseDropDate(std::string_view text) {
    text = TrimBlanks(text);
    if (text.size() >= 10 && IsDigits(text.substr(0, 4)) && (text[4] == '-' || text[4] == '/') &&
        IsDigits(text.substr(5, 2)) && text[7] == text[4] && IsDigits(text.substr(8, 2)) &&
        (text.size() == 10 || !std::isdigit(static_cast<unsigned char>(text[10])))) {
        return IsoDate(Number(text.substr(0, 4)), Number(text.substr(5, 2)),
                       Number(text.substr(8, 2)));
    }
    // Day first: DD/MM/YYYY or DD.MM.YYYY, with or without a time after it.
    const std::size_t first = text.find_first_of("/.");
    if (first == 0 || first == std::string_view::npos || first > 2) {
        return {};
    }
    const char separator = text[first];
    const std::size_t second = text.find(separator, first + 1);
    // The month must be one or two bytes between two identical separators. For "3.10.2026 09:00",
    // first is 1 and second is 4, giving day "3", month "10" and year "2026"; "03/10.2026" finds
    // no second '/' and gives empty.
    if (second == std::string_view::npos || second - first - 1 == 0 || second - first - 1 > 2) {
        return {};
    }
    const std::string_view day = text.substr(0, first);
    const std::string_view month = text.substr(first + 1, second - first - 1);
    std::string_view year = text.substr(second + 1);
    year = year.substr(0, year.find_first_not_of("0123456789"));
    if (!IsDigits(day) || !IsDigits(month) || year.size() != 4) {
        return {};
    }
    return IsoDate(Number(year), Number(month), Number(day));
}

// A quote is special only at the start of a field; a quote inside an unquoted field is kept as
// written. `"a""b"x,c` gives `a"bx` and `c`.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    while (true) {
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed) {
                return std::nullopt;
            }
            // Text between the closing quote and the delimiter is kept as it stands.
            while (i < line.size() && line[i] != delimiter) {
                field += line[i++];
            }
        } else {
            while (i < line.size() && line[i] != delimiter) {
                field += line[i++];
            }
        }
        // A field is added before the end test, so an empty line gives one empty field and a
        // trailing delimiter gives an empty last field.
        fields.push_back(field);
        if (i >= line.size()) {
            break;
        }
        ++i;  // the delimiter
    }
    return fields;
}

/*
 * Turns one line of a ranks, Tranco or Majestic file into a SignalRow plus a verdict, and maps
 * kinds to and from their names. Each parser trims the line end, splits it with SplitFields and
 * checks every number with from_chars through ParseCount or ParseFloat. It then normalises the
 * name with PlainHostName or UnreverseHostName and accepts it only if IsHostText agrees. Majestic
 * rows need the column positions that ParseMajesticHeader takes from the header first. No state is
 * kept between lines; the caller owns the row it passes in.
 */
#include "db/SignalRows.h"
#include "base/PlainText.h"

#include <charconv>
#include <cstring>

namespace {

// Indexed by the SignalKind value, so the order must follow the enum, CcDomain 0 to Majestic 3.
constexpr std::string_view kKindNames[kSignalKindCount] = {"cc-domain", "cc-host", "tranco",
                                                           "majestic"};

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is lowered, so part must already be lower case, as every literal passed by
// GuessSignalKind is. Each start position is tried in turn.
bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < part.size() && LowerAscii(text[i + k]) == part[k])
            ++k;
        if (k == part.size())
            return true;
    }
    return false;
}

// Strips any mix of trailing '\r' and '\n', so files with CRLF line ends parse like LF ones.
std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

// Splits on one separator; at most `max` fields, the rest stays in the last.
template <std::size_t N>
std::size_t SplitFields(std::string_view line, char separator,
                        std::array<std::string_view, N>& out) {
    // Each of the first N-1 separators ends a field; whatever is left, separators included,
    // becomes the last field. With N = 3 and "1,a.com,x" the result is "1", "a.com", "x" and a
    // count of 3, which is how callers spot one field too many.
    std::size_t count = 0;
    while (count + 1 < N) {
        const std::size_t at = line.find(separator);
        if (at == std::string_view::npos)
            break;
        out[count++] = line.substr(0, at);
        line.remove_prefix(at + 1);
    }
    out[count++] = line;
    return count;
}

// The whole trimmed text must be digits: "12x" and "-1" fail, and so does anything above
// 4294967295, because from_chars reports it out of range.
bool ParseCount(std::string_view text, std::uint32_t& value) {
    text = TrimBlanks(text);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Same rule as ParseCount for a float in from_chars' general format, so "0.5" and "1e-3" pass and
// any trailing text fails.
bool ParseFloat(std::string_view text, float& value) {
    text = TrimBlanks(text);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A host name as the store keys it: letters, digits, '-', '_', '.'; nothing else.
bool IsHostText(std::string_view name) {
    // 253 is the longest a dotted host name may be. Upper case is refused, so callers lower names
    // first with PlainHostName.
    if (name.empty() || name.size() > 253)
        return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    // A leading dot or an empty label between two dots is refused; a trailing dot is not tested
    // here because PlainHostName has removed one already.
    return name.front() != '.' && name.find("..") == std::string_view::npos;
}

}  // namespace

std::string_view SignalKindName(SignalKind kind) {
    // No range check: kind must be one of the four enumerators.
    return kKindNames[static_cast<int>(kind)];
}

// Exact, case-sensitive match against the table: "tranco" gives Tranco, "Tranco" gives nothing.
std::optional<SignalKind> SignalKindFromName(std::string_view name) {
    for (int i = 0; i < kSignalKindCount; ++i)
        if (kKindNames[i] == name)
            return static_cast<SignalKind>(i);
    return std::nullopt;
}

// Tested in this order, case-insensitively, and the first hit wins: "cc-main-domain-ranks.txt.gz"
// gives CcDomain, "tranco_X.zip" gives Tranco.
std::optional<SignalKind> GuessSignalKind(std::string_view nameOrUrl) {
    if (ContainsNoCase(nameOrUrl, "domain-ranks"))
        return SignalKind::CcDomain;
    if (ContainsNoCase(nameOrUrl, "host-ranks"))
        return SignalKind::CcHost;
    if (ContainsNoCase(nameOrUrl, "tranco"))
        return SignalKind::Tranco;
    if (ContainsNoCase(nameOrUrl, "majestic"))
        return SignalKind::Majestic;
    return std::nullopt;
}

std::string PlainHostName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = LowerAscii(c);
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    if (out.size() > 4 && out.compare(0, 4, "www.") == 0)
        out.erase(0, 4);
    return out;
}

std::string UnreverseHostName(std::string_view reversed) {
    std::string forward;
    forward.reserve(reversed.size());
    std::size_t end = reversed.size();
    for (std::size_t i = reversed.size(); i-- > 0;) {
        if (reversed[i] != '.')
            continue;
        forward.append(reversed.substr(i + 1, end - i - 1));
        forward.push_back('.');
        end = i;
    }
    forward.append(reversed.substr(0, end));
    return PlainHostName(forward);
}

RowVerdict ParseWebGraphRanksLine(std::string_view line, SignalRow& row) {
    line = TrimLineEnd(line);
    if (TrimBlanks(line).empty() || line.front() == '#')
        return RowVerdict::Skip;
    // Seven slots, so a seventh field shows up as count 7 and is refused; five fields are a host
    // file line, six add the domain file's host count.
    std::array<std::string_view, 7> fields;
    const std::size_t count = SplitFields(line, '\t', fields);
    if (count < 5 || count > 6)
        return RowVerdict::Bad;
    float harmonic = 0;
    float pageRank = 0;
    // Cleared first so no number from an earlier row stays in a slot this line does not fill, such
    // as HostCount on a host file.
    row.values = {};
    if (!ParseCount(fields[0], row.values[SignalSlot::HarmonicPos]) ||
        !ParseFloat(fields[1], harmonic) ||
        !ParseCount(fields[2], row.values[SignalSlot::PageRankPos]) ||
        !ParseFloat(fields[3], pageRank))
        return RowVerdict::Bad;
    // The harmonic value is kept by its bit pattern in a uint32 slot; FloatFromBits gives it back.
    row.values[SignalSlot::HarmonicVal] = FloatBits(harmonic);
    if (count == 6 && !ParseCount(fields[5], row.values[SignalSlot::HostCount]))
        return RowVerdict::Bad;
    row.name = UnreverseHostName(TrimBlanks(fields[4]));
    return IsHostText(row.name) ? RowVerdict::Row : RowVerdict::Bad;
}

RowVerdict ParseTrancoLine(std::string_view line, SignalRow& row) {
    line = TrimLineEnd(line);
    if (TrimBlanks(line).empty())
        return RowVerdict::Skip;
    std::array<std::string_view, 3> fields;
    // Three slots make a third comma-separated field count 3, so only exactly "rank,domain"
    // passes.
    if (SplitFields(line, ',', fields) != 2)
        return RowVerdict::Bad;
    row.values = {};
    if (!ParseCount(fields[0], row.values[SignalSlot::TrancoRank]))
        return RowVerdict::Bad;
    row.name = PlainHostName(TrimBlanks(fields[1]));
    return IsHostText(row.name) ? RowVerdict::Row : RowVerdict::Bad;
}

bool ParseMajesticHeader(std::string_view line, MajesticColumns& columns) {
    line = TrimLineEnd(line);
    // A UTF-8 byte order mark at the start would otherwise stick to the first column name.
    if (line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0)
        line.remove_prefix(3);
    // Cleared so every column this header does not name stays -1; unknown names are ignored, and a
    // name given twice keeps its last position.
    columns = {};
    int index = 0;
    while (true) {
        const std::size_t comma = line.find(',');
        const std::string_view name = TrimBlanks(line.substr(0, comma));
        if (name == "GlobalRank")
            columns.globalRank = index;
        else if (name == "TldRank")
            columns.tldRank = index;
        else if (name == "Domain")
            columns.domain = index;
        else if (name == "RefSubNets")
            columns.refSubNets = index;
        else if (name == "RefIPs")
            columns.refIps = index;
        if (comma == std::string_view::npos)
            break;
        line.remove_prefix(comma + 1);
        ++index;
    }
    // TldRank, RefSubNets and RefIPs may be missing; ParseMajesticLine then leaves their slots at
    // 0.
    return columns.globalRank >= 0 && columns.domain >= 0;
}

RowVerdict ParseMajesticLine(std::string_view line, const MajesticColumns& columns,
                             SignalRow& row) {
    line = TrimLineEnd(line);
    if (TrimBlanks(line).empty())
        return RowVerdict::Skip;
    // Up to 31 fields are split off; any further commas stay inside the 32nd field.
    std::array<std::string_view, 32> fields;
    const std::size_t count = SplitFields(line, ',', fields);
    const auto field = [&](int index) -> std::optional<std::string_view> {
        if (index < 0 || static_cast<std::size_t>(index) >= count)
            return std::nullopt;
        return fields[static_cast<std::size_t>(index)];
    };
    // A column the header lacks is accepted with its slot left 0; a column the header has but this
    // row lacks, or that is not a number, makes the row Bad.
    const auto optionalCount = [&](int index, std::uint32_t& value) {
        if (index < 0)
            return true;  // the file has no such column
        const auto text = field(index);
        return text && ParseCount(*text, value);
    };
    row.values = {};
    const auto domain = field(columns.domain);
    if (!domain || !optionalCount(columns.globalRank, row.values[SignalSlot::MajesticRank]) ||
        !optionalCount(columns.refSubNets, row.values[SignalSlot::RefSubNets]) ||
        !optionalCount(columns.refIps, row.values[SignalSlot::RefIps]) ||
        !optionalCount(columns.tldRank, row.values[SignalSlot::TldRank]))
        return RowVerdict::Bad;
    row.name = PlainHostName(TrimBlanks(*domain));
    return IsHostText(row.name) ? RowVerdict::Row : RowVerdict::Bad;
}

// Copies the bytes instead of casting the pointer, which keeps the conversion defined behaviour.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatFromBits(std::uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

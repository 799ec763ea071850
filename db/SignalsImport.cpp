/*
 * Turns a stream of text pieces into index records. Feed cuts the bytes into lines and keeps an
 * unfinished tail in m_carry. Line sends the first line to Start, which settles the kind, reads a
 * Majestic header and opens the writer; every line is then parsed by the kind's parser and a
 * hashed record goes to the writer. Finish parses a last unterminated line and completes the
 * index; once any step fails, m_failed makes later Feed and Finish calls return false.
 */
#include "db/SignalsImport.h"

#include <cstring>

#include "db/SignalName.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The kind the first line of a file shows, if any.
std::optional<SignalKind> KindOfFirstLine(std::string_view line) {
    if (StartsWith(line, "\xEF\xBB\xBF"))
        line.remove_prefix(3);
    // Both ranks files begin with this header; only the domain-level one has an #n_hosts column.
    if (StartsWith(line, "#harmonicc_pos"))
        return line.find("#n_hosts") != std::string_view::npos ? SignalKind::CcDomain
                                                               : SignalKind::CcHost;
    if (StartsWith(line, "GlobalRank,"))
        return SignalKind::Majestic;
    SignalRow row;
    // Tranco has no header, so a first line that parses as a Tranco row is taken as one.
    if (ParseTrancoLine(line, row) == RowVerdict::Row)
        return SignalKind::Tranco;
    return std::nullopt;
}

}  // namespace

SignalsImport::SignalsImport(std::string indexPath, std::optional<SignalKind> kind)
    : m_indexPath(std::move(indexPath)), m_kind(kind) {}

bool SignalsImport::Start(std::string_view firstLine) {
    m_started = true;
    const std::optional<SignalKind> shown = KindOfFirstLine(firstLine);
    // A kind given by the caller wins; the first line only fills it in when none was given.
    if (!m_kind)
        m_kind = shown;
    if (!m_kind) {
        m_error = "cannot tell what kind of file this is (give --kind)";
        return false;
    }
    // The header is required even when Majestic was given, since rows are read by its column
    // positions.
    if (*m_kind == SignalKind::Majestic && !ParseMajesticHeader(firstLine, m_majestic)) {
        m_error = "the first line is not a Majestic Million header (GlobalRank,...,Domain,...)";
        return false;
    }
    // Only the two ranks kinds are checked against the header: asking for cc-host on a file whose
    // header has #n_hosts fails here.
    if ((*m_kind == SignalKind::CcDomain || *m_kind == SignalKind::CcHost) && shown &&
        shown != m_kind) {
        m_error = std::string("the first line shows a ") + std::string(SignalKindName(*shown)) +
                  " file, not " + std::string(SignalKindName(*m_kind));
        return false;
    }
    return m_writer.Open(m_indexPath, *m_kind, m_error);
}

bool SignalsImport::Line(std::string_view line) {
    ++m_lineNumber;
    if (!m_started) {
        if (!Start(line))
            return false;
        // For the other kinds the first line is parsed again below: a ranks header comes back
        // Skip, and a Tranco first line is a real row.
        if (*m_kind == SignalKind::Majestic)
            return true;  // the header
    }
    RowVerdict verdict = RowVerdict::Bad;
    switch (*m_kind) {
        case SignalKind::CcDomain:
        case SignalKind::CcHost:
            verdict = ParseWebGraphRanksLine(line, m_row);
            break;
        case SignalKind::Tranco:
            verdict = ParseTrancoLine(line, m_row);
            break;
        case SignalKind::Majestic:
            verdict = ParseMajesticLine(line, m_majestic, m_row);
            break;
    }
    if (verdict == RowVerdict::Skip)
        return true;
    if (verdict == RowVerdict::Bad) {
        // A file whose first row is not of the kind is the wrong file, not a bad row.
        if (!m_sawData) {
            m_error = "line " + std::to_string(m_lineNumber) + " is not a " +
                      std::string(SignalKindName(*m_kind)) + " row";
            return false;
        }
        ++m_bad;
        return true;
    }
    m_sawData = true;
    SignalRecord record;
    record.values = m_row.values;
    if (*m_kind == SignalKind::Majestic) {
        // The list names some hosts below a registrable domain; the store keys domains.
        record.hash = SignalNameHash(SignalDomainName(m_row.name));
    } else {
        // Ranks and Tranco rows are keyed by the name as parsed.
        record.hash = SignalNameHash(m_row.name);
    }
    m_writer.Add(record);
    ++m_rows;
    return true;
}

bool SignalsImport::Feed(std::string_view bytes) {
    if (m_failed)
        return false;
    while (!bytes.empty()) {
        // Each newline ends a line; a '\r' before it is removed by the row parsers.
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        if (!found) {
            m_carry.append(bytes);
            // Only the carried tail is measured, so a line is refused once its unterminated part
            // passes 1 MiB.
            if (m_carry.size() > (1u << 20)) {
                m_error = "line " + std::to_string(m_lineNumber + 1) + " is longer than 1 MB";
                m_failed = true;
                return false;
            }
            return true;
        }
        const std::size_t length =
            static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
        bool ok = true;
        // When nothing is carried the line is parsed in place without copying.
        if (m_carry.empty()) {
            ok = Line(bytes.substr(0, length));
        } else {
            m_carry.append(bytes.substr(0, length));
            ok = Line(m_carry);
            m_carry.clear();
        }
        if (!ok) {
            m_failed = true;
            return false;
        }
        bytes.remove_prefix(length + 1);
    }
    return true;
}

bool SignalsImport::Finish() {
    if (m_failed)
        return false;
    if (!m_carry.empty()) {
        const std::string last = std::move(m_carry);
        // A moved-from string has an unspecified state, hence the clear.
        m_carry.clear();
        if (!Line(last)) {
            m_failed = true;
            return false;
        }
    }
    if (m_rows == 0) {
        // Not started means Line never ran, so no bytes came at all; started with no rows means
        // only headers, blank or skipped lines.
        m_error = m_started ? "the file holds no rows" : "the file is empty";
        m_failed = true;
        // The writer's partial output is given up instead of finished with no records.
        m_writer.Abort();
        return false;
    }
    if (!m_writer.Finish(m_error)) {
        m_failed = true;
        return false;
    }
    return true;
}

void SignalsImport::Abort() {
    // Later Feed or Finish calls then return false without touching the aborted writer.
    m_failed = true;
    m_writer.Abort();
}

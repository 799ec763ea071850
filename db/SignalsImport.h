#pragma once
// One import of a link-signal file into a new index: bytes of the (already uncompressed) text
// are fed in pieces of any size; lines are parsed by the kind's layout and keyed by the name
// the store looks up (the registrable domain for domain-level lists, the host for the host
// file). The kind may be left open: the first line then decides it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/SignalRows.h"
#include "db/SignalsIndexWriter.h"

class SignalsImport {
  public:
    // `indexPath` is where the new index is written (a temporary name the store renames).
    SignalsImport(std::string indexPath, std::optional<SignalKind> kind);

    // False (with Error()) once the text cannot be this kind of file; later calls do nothing.
    bool Feed(std::string_view bytes);
    // Parses the last line, writes the index. False with Error() when nothing was imported.
    bool Finish();
    void Abort();

    std::optional<SignalKind> Kind() const { return m_kind; }
    std::uint64_t Rows() const { return m_rows; }
    std::uint64_t BadLines() const { return m_bad; }
    std::uint64_t Written() const { return m_writer.Written(); }
    const std::string& Error() const { return m_error; }

  private:
    bool Line(std::string_view line);
    bool Start(std::string_view firstLine);

    std::string m_indexPath;
    std::optional<SignalKind> m_kind;
    SignalsIndexWriter m_writer;
    bool m_started = false;
    bool m_failed = false;
    bool m_sawData = false;
    MajesticColumns m_majestic;
    std::string m_carry;
    SignalRow m_row;
    std::uint64_t m_lineNumber = 0;
    std::uint64_t m_rows = 0;
    std::uint64_t m_bad = 0;
    std::string m_error;
};

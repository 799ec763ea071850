#pragma once
// The lines of a domain file read piece by piece, so that a file of any size costs a bounded
// amount of memory. The decoding is DecodeImportLines's (db/DomainImport.h): the byte-order
// marks, UTF-8 or Latin-1 per line, CR LF / LF / CR line ends, empty lines left out. A line
// longer than kMaxLineChars characters, or holding a NUL or another control character, is no
// domain: it is skipped and counted instead of being handed on.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class ImportLineReader {
  public:
    static constexpr std::size_t kMaxLineChars = 253;  // the longest domain name

    using LineHandler = std::function<void(std::string_view line)>;
    explicit ImportLineReader(LineHandler handler) : m_handler(std::move(handler)) {}

    // The next bytes of the file, in order; pieces may end anywhere.
    void Feed(std::string_view bytes);
    // The end of the file: the last line counts without a line end.
    void Finish();

    // Lines skipped so far (too long, or holding a control character).
    std::size_t Skipped() const { return m_nSkipped; }

  private:
    enum class Mode { kUnknown, kBytes, kUtf16Le, kUtf16Be };

    void TakeHead();
    void Take(std::string_view bytes);
    void TakeBytes(std::string_view bytes);
    void TakeUtf16(std::string_view bytes);
    void Append(std::string_view raw);
    void EndLine();

    LineHandler m_handler;
    Mode m_mode = Mode::kUnknown;
    std::string m_head;        // the first bytes, until the byte-order mark is known
    std::string m_line;        // raw bytes of the line being read, at most kMaxRawBytes
    bool m_bOverlong = false;  // the line being read has passed kMaxRawBytes
    bool m_bOddByte = false;   // UTF-16: half a unit waits in m_oddByte
    char m_oddByte = 0;
    std::size_t m_nSkipped = 0;

    // Four bytes a character at most in either encoding.
    static constexpr std::size_t kMaxRawBytes = 4 * kMaxLineChars;
};

/*
 * Turns a file fed in arbitrary pieces into domain lines for a handler. The first three bytes are
 * held until the byte-order mark chooses between splitting bytes and splitting UTF-16 units. Each
 * raw line is collected up to kMaxRawBytes, then at its end decoded by DecodeImportLines and
 * checked for length and control characters. It is then passed on or counted as skipped. Finish
 * follows the last Feed to settle the head, a dangling UTF-16 byte and the last line.
 */
#include "db/ImportLineReader.h"

#include <vector>

#include "db/DomainImport.h"

namespace {

// Code points of valid UTF-8 text (continuation bytes are not counted).
std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Bytes of the form 10xxxxxx continue a character; every other byte starts one. Example:
        // "é" as C3 A9 counts 1.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

bool HoldsControl(std::string_view utf8) {
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        // C0 controls, NUL among them, and DEL.
        if (u < 0x20 || u == 0x7F) {
            return true;
        }
    }
    // C1 controls (U+0080 to U+009F) as UTF-8: C2 80 to C2 9F.
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) == 0xC2 &&
            static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ImportLineReader::Feed(std::string_view bytes) {
    if (m_mode != Mode::kUnknown) {
        Take(bytes);
        return;
    }
    // The byte-order mark is known once three bytes have come (or the file has ended).
    m_head.append(bytes);
    // A shorter head waits for the next piece or for Finish.
    if (m_head.size() >= 3) {
        TakeHead();
    }
}

void ImportLineReader::TakeHead() {
    std::string head;
    head.swap(m_head);
    std::string_view rest = head;
    // The UTF-16 marks are tested first; without any mark, bytes mode keeps every byte.
    if (rest.rfind("\xFF\xFE", 0) == 0) {
        m_mode = Mode::kUtf16Le;
        rest.remove_prefix(2);
    } else if (rest.rfind("\xFE\xFF", 0) == 0) {
        m_mode = Mode::kUtf16Be;
        rest.remove_prefix(2);
    } else {
        m_mode = Mode::kBytes;
        if (rest.rfind("\xEF\xBB\xBF", 0) == 0) {
            rest.remove_prefix(3);
        }
    }
    Take(rest);
}

void ImportLineReader::Take(std::string_view bytes) {
    if (m_mode == Mode::kBytes) {
        TakeBytes(bytes);
    } else {
        TakeUtf16(bytes);
    }
}

void ImportLineReader::TakeBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        // CR and LF each end a line on their own.
        const std::size_t end = bytes.find_first_of("\r\n");
        Append(bytes.substr(0, end));
        if (end == std::string_view::npos) {
            return;
        }
        EndLine();  // a CR LF pair makes an empty line after the CR, which is left out
        bytes.remove_prefix(end + 1);
    }
}

void ImportLineReader::TakeUtf16(std::string_view bytes) {
    const bool big = m_mode == Mode::kUtf16Be;
    std::string unit;
    // A byte left from the previous piece pairs with the first byte here into one whole unit.
    if (m_bOddByte && !bytes.empty()) {
        unit = {m_oddByte, bytes.front()};
        bytes.remove_prefix(1);
        m_bOddByte = false;
        const char low = big ? unit[1] : unit[0];
        const char high = big ? unit[0] : unit[1];
        // A unit ends a line when its high byte is zero and its low byte is CR or LF.
        if (high == 0 && (low == '\r' || low == '\n')) {
            EndLine();
        } else {
            Append(unit);
        }
    }
    std::size_t start = 0;
    std::size_t k = 0;
    for (; k + 1 < bytes.size(); k += 2) {
        const char low = big ? bytes[k + 1] : bytes[k];
        const char high = big ? bytes[k] : bytes[k + 1];
        if (high == 0 && (low == '\r' || low == '\n')) {
            Append(bytes.substr(start, k - start));
            EndLine();
            start = k + 2;
        }
    }
    // The units after the last line end belong to the open line; with an odd byte count k stops at
    // the last byte, which waits for the next piece.
    Append(bytes.substr(start, k - start));
    if (k < bytes.size()) {
        m_bOddByte = true;
        m_oddByte = bytes[k];
    }
}

void ImportLineReader::Append(std::string_view raw) {
    if (m_bOverlong || raw.empty()) {
        return;
    }
    // Once a line passes kMaxRawBytes (1012) its bytes are dropped and the rest of it is ignored
    // until its end, keeping memory bounded.
    if (m_line.size() + raw.size() > kMaxRawBytes) {
        m_bOverlong = true;
        m_line.clear();
        return;
    }
    m_line.append(raw);
}

void ImportLineReader::EndLine() {
    if (m_bOverlong) {
        // An overlong line is counted once, at its end.
        ++m_nSkipped;
        m_bOverlong = false;
        m_line.clear();
        return;
    }
    if (m_line.empty()) {
        return;
    }
    std::string raw;
    raw.swap(m_line);
    if (m_mode == Mode::kUtf16Le || m_mode == Mode::kUtf16Be) {
        // The line gets its UTF-16 mark back so DecodeImportLines reads it in the right byte
        // order.
        raw.insert(0, m_mode == Mode::kUtf16Le ? "\xFF\xFE" : "\xFE\xFF");
    } else if (raw.rfind("\xFF\xFE", 0) == 0 || raw.rfind("\xFE\xFF", 0) == 0 ||
               raw.rfind("\xEF\xBB\xBF", 0) == 0) {
        // Not at the start of the file: these bytes are the line's own, read as bytes.
        raw.insert(0, "\xEF\xBB\xBF");
    }
    const std::vector<std::string> lines = DecodeImportLines(raw);
    if (lines.empty()) {
        return;
    }
    // Only the first decoded line is used.
    const std::string& line = lines.front();
    if (CharacterCount(line) > kMaxLineChars || HoldsControl(line)) {
        ++m_nSkipped;
        return;
    }
    m_handler(line);
}

void ImportLineReader::Finish() {
    if (m_mode == Mode::kUnknown) {
        // A file shorter than three bytes settles its mode here.
        TakeHead();
    }
    if (m_bOddByte) {
        // Half a unit at the end of the file: decoded as a replacement character.
        Append(std::string_view(&m_oddByte, 1));
        m_bOddByte = false;
    }
    EndLine();
}

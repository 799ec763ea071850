/*
 * Turns the bytes of an import file into UTF-8 lines and cuts a candidate domain from one line.
 * DecodeImportLines picks a decoder by byte-order mark: UTF-16 goes through DecodeUtf16Lines,
 * everything else through DecodeByteLines, which checks each line with IsValidUtf8 and falls back
 * to Latin1ToUtf8 for that line alone. ImportCandidate and TrimDomain then work on one decoded
 * line at a time.
 */
#include "db/DomainImport.h"

#include <cstdint>

#include "base/TextFind.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point in 1 to 4 bytes; U+00E9, for example, gives 0xC0|(0xE9>>6) = 0xC3 and
// 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // The lead byte fixes the length and the range of the second byte: E0 and F0 raise the
        // floor against overlong forms, ED lowers the ceiling against surrogates, F4 against
        // values above U+10FFFF; C0, C1, F5 and up and a stray continuation byte fail.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                low = 0xA0;
            } else if (c == 0xED) {
                high = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        // Checked before any later byte is read, so a sequence cut off by the end of the line
        // fails instead of reading past it.
        if (s.size() - i < length) {
            return false;
        }
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!IsContinuation(static_cast<unsigned char>(s[i + k]))) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view s) {
    std::string out;
    // Each byte becomes the code point of the same value; bytes above 127 take two output bytes,
    // hence the extra room.
    out.reserve(s.size() + s.size() / 4);
    for (const char c : s) {
        AppendUtf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

void KeepLine(std::vector<std::string>& lines, std::string& line) {
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    line.clear();
}

std::vector<std::string> DecodeUtf16Lines(std::string_view bytes, bool bigEndian) {
    std::vector<std::string> lines;
    std::string line;
    const std::size_t units = bytes.size() / 2;
    // Index of the low byte within a unit: big-endian bytes 00 41 give bytes[1] | bytes[0] << 8 =
    // 0x0041.
    const std::size_t low = bigEndian ? 1 : 0;
    auto unitAt = [&](std::size_t k) -> char16_t {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k + low]) |
                                     (static_cast<unsigned char>(bytes[2 * k + 1 - low]) << 8));
    };
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unitAt(k);
        if (u == u'\r' || u == u'\n') {
            KeepLine(lines, line);
            // CR LF counts as one line end; a lone CR or LF also ends the line.
            if (u == u'\r' && k + 1 < units && unitAt(k + 1) == u'\n') {
                ++k;
            }
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            // A pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a high surrogate
            // without a low one becomes U+FFFD and the next unit is read on its own.
            const char16_t next = k + 1 < units ? unitAt(k + 1) : 0;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                AppendUtf8(line, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                     (static_cast<char32_t>(next) - 0xDC00));
                ++k;
            } else {
                AppendUtf8(line, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(line, kReplacement);
        } else {
            AppendUtf8(line, u);
        }
    }
    if (bytes.size() % 2 != 0) {
        // Half a unit at the end of the file.
        AppendUtf8(line, kReplacement);
    }
    KeepLine(lines, line);
    return lines;
}

std::vector<std::string> DecodeByteLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        const std::string_view line = bytes.substr(start, end - start);
        if (!line.empty()) {
            // Validity is judged per line, so a file mixing UTF-8 and Latin-1 lines keeps each
            // one's characters.
            lines.push_back(IsValidUtf8(line) ? std::string(line) : Latin1ToUtf8(line));
        }
        start = end + 1;
        // Skips the LF of a CR LF pair, sparing an empty segment that the empty test would drop
        // anyway.
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') {
            ++start;
        }
    }
    return lines;
}

}  // namespace

std::vector<std::string> DecodeImportLines(std::string_view fileBytes) {
    // Each mark is cut off before decoding; a file without one goes to the byte decoder whole.
    if (text::StartsWith(fileBytes, "\xFF\xFE")) {
        return DecodeUtf16Lines(fileBytes.substr(2), false);
    }
    if (text::StartsWith(fileBytes, "\xFE\xFF")) {
        return DecodeUtf16Lines(fileBytes.substr(2), true);
    }
    if (text::StartsWith(fileBytes, "\xEF\xBB\xBF")) {
        return DecodeByteLines(fileBytes.substr(3));
    }
    return DecodeByteLines(fileBytes);
}

std::string_view TrimDomain(std::string_view text) {
    const std::size_t cut = text.find_first_of("/, ()\"?+&:%");
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

std::string_view ImportCandidate(std::string_view line) {
    constexpr std::string_view kHttp = "http://";
    std::string_view candidate = line;
    if (const std::size_t at = text::Find(line, kHttp); at != text::npos) {
        candidate = line.substr(at + kHttp.size());
    } else if (const std::size_t www = text::Find(line, "www."); www != text::npos) {
        candidate = line.substr(www);
    }
    return TrimDomain(candidate);
}

bool IsImportableCandidate(std::string_view candidate) {
    return candidate.size() >= 4 && text::Contains(candidate, ".");
}

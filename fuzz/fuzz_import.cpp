// The text-file import: decoding a file of domains (bytes, UTF-8 with or without a mark,
// UTF-16 with a mark) into lines, and cutting the candidate domain from each line.
// Input: the file.
//
// The decoded lines go back through the decoder in each of the encodings it reads and must
// come out unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "db/DomainImport.h"

namespace {

using fuzz::Check;

// The code points of well-formed UTF-8.
std::u32string CodePoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t code = length == 1   ? c
                        : length == 2 ? c & 0x1F
                        : length == 3 ? c & 0x0F
                                      : c & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            code = code << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out += code;
        i += length;
    }
    return out;
}

// The lines as a UTF-16 file with its mark, each ended by CR LF.
std::string AsUtf16File(const std::vector<std::string>& lines, bool bigEndian) {
    std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto AppendUnit = [bigEndian](std::string& out, char32_t unit) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (const std::string& line : lines) {
        for (const char32_t c : CodePoints(line)) {
            if (c >= 0x10000) {
                AppendUnit(file, 0xD800 + ((c - 0x10000) >> 10));
                AppendUnit(file, 0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                AppendUnit(file, c);
            }
        }
        AppendUnit(file, u'\r');
        AppendUnit(file, u'\n');
    }
    return file;
}

std::string AsByteFile(std::string_view mark, const std::vector<std::string>& lines,
                       std::string_view lineEnd) {
    std::string file(mark);
    for (const std::string& line : lines) {
        file += line;
        file += lineEnd;
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file = fuzz::AsText(data, size);

    const std::vector<std::string> lines = DecodeImportLines(file);
    for (const std::string& line : lines) {
        Check(!line.empty());
        Check(line.find_first_of("\r\n") == std::string::npos);
        Check(fuzz::IsUtf8(line));

        const std::string_view candidate = ImportCandidate(line);
        Check(fuzz::Within(candidate, line));
        Check(candidate.find_first_of("/, ()\"?+&:%") == std::string_view::npos);
        Check(TrimDomain(candidate) == candidate);
        Check(IsImportableCandidate(candidate) ==
              (candidate.size() >= 4 && candidate.find('.') != std::string_view::npos));
    }

    // A file of plain bytes that is already good UTF-8 keeps every byte but its line ends.
    if (!file.starts_with("\xFF\xFE") && !file.starts_with("\xFE\xFF") &&
        !file.starts_with("\xEF\xBB\xBF") && fuzz::IsUtf8(file)) {
        std::string joined;
        for (const std::string& line : lines) {
            joined += line;
        }
        std::string withoutBreaks;
        for (const char c : file) {
            if (c != '\r' && c != '\n') {
                withoutBreaks += c;
            }
        }
        Check(joined == withoutBreaks);
    }

    Check(DecodeImportLines(AsUtf16File(lines, false)) == lines);
    Check(DecodeImportLines(AsUtf16File(lines, true)) == lines);
    Check(DecodeImportLines(AsByteFile("\xEF\xBB\xBF", lines, "\n")) == lines);
    Check(DecodeImportLines(AsByteFile("\xEF\xBB\xBF", lines, "\r")) == lines);
    return 0;
}

/*
 * ReadFile copies a file's raw bytes through its stream buffer. Utf16File writes the byte-order
 * mark, then each code unit as two bytes in the chosen order.
 */
#include "FileText.h"

#include <fstream>
#include <sstream>

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Utf16File(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        // Code unit 0x0041 gives low 0x41 and high 0x00: little-endian writes 41 00, big-endian 00
        // 41.
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

/*
 * Turns dates and numbers into text without consulting the process locale. Dates go through
 * strftime_l with a C locale object made on first use and kept for the process. Numbers go through
 * std::to_chars, which ignores locale. A failed conversion gives an empty string.
 */
#include "base/CLocaleFormat.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <vector>

namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

std::string ToChars(double value, std::chars_format format, int precision) {
    char buf[512];
    // A value whose text does not fit the 512 bytes gives an error here.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    if (result.ec != std::errc()) {
        return {};
    }
    return std::string(buf, result.ptr);
}

}  // namespace

std::string FormatTimeC(const char* pattern, const std::tm& when, std::size_t maxSize) {
    std::vector<char> buf(maxSize);
    const std::size_t n = strftime_l(buf.data(), buf.size(), pattern, &when, CLocale());
    return std::string(buf.data(), n);
}

std::string FormatScientific(double value, int precision) {
    return ToChars(value, std::chars_format::scientific, precision);
}

std::string FormatFixed(double value, int precision) {
    return ToChars(value, std::chars_format::fixed, precision);
}

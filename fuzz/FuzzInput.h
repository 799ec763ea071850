#pragma once
// Helpers shared by the fuzz targets: cutting an input into fields, and the checks that stop
// a run when an invariant does not hold (a trap is what libFuzzer reports as a crash).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace fuzz {

// Stops the run when `ok` is false.
inline void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text up to the first line feed (all of it when there is none); `rest` moves past it.
inline std::string_view TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

// A decimal number with an optional "-", clamped to [lo, hi]; `fallback` when the text does
// not start with one.
inline std::int64_t ParseNumber(std::string_view text, std::int64_t lo, std::int64_t hi,
                                std::int64_t fallback = 0) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        return text.starts_with('-') ? lo : hi;
    }
    if (result.ec != std::errc()) {
        return fallback;
    }
    return value < lo ? lo : value > hi ? hi : value;
}

inline int ParseInt(std::string_view text, int fallback = 0) {
    return static_cast<int>(ParseNumber(text, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max(), fallback));
}

// True when `part` is a view into the bytes of `whole`.
inline bool Within(std::string_view part, std::string_view whole) {
    const auto begin = reinterpret_cast<std::uintptr_t>(whole.data());
    const auto at = reinterpret_cast<std::uintptr_t>(part.data());
    return part.empty() || (at >= begin && at + part.size() <= begin + whole.size());
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), written
// independently of the decoders it checks.
inline bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (s.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace fuzz

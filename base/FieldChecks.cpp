/*
 * Checks typed field values and returns a user-facing message on failure, nothing on success.
 * Numbers go through ParseWholeNumber, which trims the text and hands the digits to
 * std::from_chars. Lengths count UTF-8 characters. Host names are split at dots and each label is
 * tested.
 */
#include "base/FieldChecks.h"

#include <charconv>
#include <limits>

std::optional<int> ParseWholeNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // from_chars accepts a minus but not a plus, so a leading plus is dropped here. "+-5" is
    // refused because the rest would otherwise parse as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return std::nullopt;
        }
    }
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    // A number too large for int gives an error code, and trailing bytes such as "12a" leave ptr
    // short of end.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> CheckInteger(std::string_view text, int min, int max, int& value) {
    const std::optional<int> number = ParseWholeNumber(text);
    if (!number) {
        return "Please enter an integer.";
    }
    const int parsed = *number;
    if (parsed < min || parsed > max) {
        return "Please enter an integer between " + std::to_string(min) + " and " +
               std::to_string(max) + ".";
    }
    // value is written only when the number is in range.
    value = parsed;
    return std::nullopt;
}

std::optional<std::string> CheckInteger(std::string_view text, int& value) {
    return CheckInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                        value);
}

std::optional<std::string> CheckLength(std::string_view text, int limit) {
    if (CharacterCount(text) > static_cast<std::size_t>(limit)) {
        return "Please enter no more than " + std::to_string(limit) + " characters.";
    }
    return std::nullopt;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx, so "é" as C3 A9 counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::optional<std::string> CheckHostName(std::string_view text) {
    static const std::string kMessage =
        "Please enter a domain name such as example.com: letters, digits and hyphens in "
        "labels separated by dots, without spaces.";
    if (text.starts_with("http://")) {
        text.remove_prefix(7);
    }
    if (text.ends_with('/')) {
        text.remove_suffix(1);
    }
    if (text.ends_with('.')) {
        text.remove_suffix(1);
    }
    // The limits apply after the prefix, a trailing slash and one trailing dot are removed.
    if (text.empty() || text.size() > 253) {
        return kMessage;
    }
    int labels = 0;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        // Each label is the text up to the next dot, or the rest when no dot remains.
        const std::string_view label = text.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return kMessage;
        }
        for (const char c : label) {
            const auto byte = static_cast<unsigned char>(c);
            const bool ok = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte >= 0x80;
            if (!ok) {
                return kMessage;
            }
        }
        ++labels;
        // The last label has no dot after it.
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
        if (text.empty()) {
            return kMessage;  // two dots at the end
        }
    }
    // A single label such as "localhost" is refused.
    if (labels < 2) {
        return kMessage;
    }
    return std::nullopt;
}

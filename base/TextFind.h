#pragma once
// Bounds-checked find and cut over byte strings. Every byte-offset rule of the program goes
// through these: a search that starts past the end finds nothing, and a cut that starts past
// the end is empty, so no rule can read outside its text.

#include <cstddef>
#include <string_view>

namespace text {

inline constexpr std::size_t npos = std::string_view::npos;

// Offset of the first occurrence of `what` in `s` at or after `from`, or npos.
inline std::size_t Find(std::string_view s, std::string_view what, std::size_t from = 0) {
    if (from > s.size()) {
        return npos;
    }
    return s.find(what, from);
}

// Offset of the first occurrence of `c` in `s` at or after `from`, or npos.
inline std::size_t FindChar(std::string_view s, char c, std::size_t from = 0) {
    if (from >= s.size()) {
        return npos;
    }
    return s.find(c, from);
}

// Up to `count` bytes of `s` from `from` on; empty when `from` is past the end.
inline std::string_view Mid(std::string_view s, std::size_t from, std::size_t count = npos) {
    if (from >= s.size()) {
        return {};
    }
    return s.substr(from, count);
}

// The first `count` bytes of `s` (all of it when shorter).
inline std::string_view Left(std::string_view s, std::size_t count) {
    return s.substr(0, count < s.size() ? count : s.size());
}

inline bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

inline bool Contains(std::string_view s, std::string_view what) {
    return s.find(what) != npos;
}

// As Find, for page-sized texts: long texts go to glibc's memmem, linear whatever the page
// holds; in short ones (a candidate, a text segment) the plain search is faster than memmem's
// set-up.
std::size_t FindInPage(std::string_view s, std::string_view what, std::size_t from = 0);
inline bool PageHas(std::string_view s, std::string_view what) {
    return FindInPage(s, what) != npos;
}

}  // namespace text

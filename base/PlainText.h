#pragma once
// Small text rules over ASCII that the readers of lists, settings and answers share: case is
// folded for ASCII letters only, so names and header cells compare the same in every locale.

#include <string>
#include <string_view>

// `text` without the blanks (space, tab, carriage return, line feed...) at either end.
std::string_view TrimBlanks(std::string_view text);

// `text` with its ASCII capitals made small; other bytes, UTF-8 included, stay as they are.
std::string LowerCase(std::string_view text);

// True when `a` and `b` are the same text but for the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

// True when `text` begins with `prefix` but for the case of ASCII letters.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

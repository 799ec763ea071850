#pragma once
// The checks of typed values, with the messages the dialogs show for them; the window's fields
// and the command line's options both go through these. Each check returns the message when
// the value fails, nothing when it passes.

#include <optional>
#include <string>
#include <string_view>

// A whole number: blanks around it and a sign allowed; nothing when the text is not such a
// number or does not fit an int.
std::optional<int> ParseWholeNumber(std::string_view text);

// "Please enter an integer." for a value that is not a whole number, "Please enter an integer
// between %1 and %2." for one outside [min, max]; `value` receives the number when it passes.
std::optional<std::string> CheckInteger(std::string_view text, int min, int max, int& value);
// As above, with no range of its own.
std::optional<std::string> CheckInteger(std::string_view text, int& value);
// "Please enter no more than %1 characters." for a text of more than `limit` characters
// (UTF-8 characters, not bytes).
std::optional<std::string> CheckLength(std::string_view text, int limit);

// The number of UTF-8 characters in `text` (bytes that do not continue a sequence).
std::size_t CharacterCount(std::string_view text);

// A domain name the grids can hold: dot-separated labels of letters, digits and hyphens
// (bytes of UTF-8 letters allowed), each 1 to 63 long and not starting or ending with a
// hyphen, at least two labels, at most 253 characters; a leading "http://" and a trailing dot
// or slash are tolerated. The message says what is wanted.
std::optional<std::string> CheckHostName(std::string_view text);

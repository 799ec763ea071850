#pragma once
// Text values concatenated into SQL: an apostrophe is doubled so that a value can never end
// its statement early.

#include <string>
#include <string_view>

// The value with every "'" doubled (without the enclosing quotes).
std::string SqlEscape(std::string_view value);
// "'" + SqlEscape(value) + "'".
std::string SqlQuote(std::string_view value);

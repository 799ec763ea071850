#pragma once
// Dates and numbers are always written in the C locale (English month names, "." as the
// decimal point), whatever locale the front end sets for the process.

#include <ctime>
#include <string>

// strftime in the C locale; empty when the expansion does not fit `maxSize` bytes.
std::string FormatTimeC(const char* pattern, const std::tm& when, std::size_t maxSize = 128);

// printf-style "%.<precision>e" and "%.<precision>f" in the C locale.
std::string FormatScientific(double value, int precision = 6);
std::string FormatFixed(double value, int precision = 6);

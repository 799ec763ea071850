#pragma once
// Whole files read into a string, for comparing what the code under test wrote.

#include <string>
#include <string_view>

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The bytes of a UTF-16 text file with its byte-order mark, little-endian unless asked otherwise.
std::string Utf16File(std::u16string_view text, bool bigEndian = false);

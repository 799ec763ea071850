#pragma once
// Pure rules of the text-file import: decoding the file into lines and cutting a domain from
// a line.

#include <string>
#include <string_view>
#include <vector>

// The lines of a domain file, as UTF-8. A file starting with a UTF-16 byte-order mark (FF FE
// little-endian, FE FF big-endian) is decoded from UTF-16 (characters above 127 become UTF-8,
// surrogate pairs joined);
// a UTF-8 mark EF BB BF is skipped; other files are read as bytes, and a line that is not
// valid UTF-8 is taken as Latin-1. CR LF, LF and CR end a line; the last line counts without
// a line end; empty lines are kept out.
std::vector<std::string> DecodeImportLines(std::string_view fileBytes);

// Cuts `text` before the first of the characters "/, ()\"?+&:%"; unchanged when none occurs.
std::string_view TrimDomain(std::string_view text);

// The candidate domain of one line: the text after the first "http://", else the text from the
// first "www." on, else the whole line; then TrimDomain.
std::string_view ImportCandidate(std::string_view line);

// True when an import candidate is worth inserting: at least 4 characters and a ".".
bool IsImportableCandidate(std::string_view candidate);

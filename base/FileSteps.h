#pragma once
// File steps that downloads and caches share: a file replaced as a whole, and the names in a
// folder.

#include <string>
#include <string_view>
#include <vector>

// Writes `bytes` beside `path` and renames the copy over it, so that a reader never finds half
// a file and a broken write leaves the last good one. False when either step failed.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// The names of the entries of `folder` (none when it cannot be read), in the order the file
// system gives them.
std::vector<std::string> FileNamesIn(const std::string& folder);

#pragma once
// Which addresses the program hands to the desktop's browser. Addresses are built from rows of
// a database that anyone may have written (an engine's query template), so only web pages go:
// "file:", "smb:" or a desktop handler's scheme never reach the browser.

#include <string_view>

// Whether `url` starts with "http://" or "https://" (in any case) followed by a host.
bool IsBrowserUrl(std::string_view url);

#pragma once
// The zone diff's request: two zone files of one TLD, the older first.

#include <string>

struct StZoneDiff {
    std::string oldPath;
    std::string newPath;
    std::string tld;        // empty: learnt from the files
    std::string addedPath;  // where the names that came in are listed; empty: only counted
};

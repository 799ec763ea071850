#pragma once
// The filter record, in its two encodings: for execution (dotted zone tokens and the engine
// list) and for table Filters (undotted zone tokens and the Listed bit mask).

#include <string>
#include <vector>

struct StFilter {
    int RemoveStartDigit = 0;
    std::string RemoveStart;
    std::string RemoveEnd;
    std::string RemoveContain;
    std::string RemoveExactly;
    int RemoveNotStartDigit = 0;
    std::string RemoveNotStart;
    std::string RemoveNotEnd;
    std::string RemoveNotContain;
    std::string Zone;  // zone tokens, each ending in ","
    int EliminateRegistered = 0;
    int ExpireMoreThan = 0;                // days; 0 = off
    std::vector<std::string> pStrEngines;  // "if Listed in" engine names (execution only)
    int nEngines = 0;
    int Listed = 0;        // bit mask of engines (saved filters only)
    int RemoveStatus = 0;  // bit mask of site states
    // The link signals' rules (a saved filter keeps them in FilterSignalRules beside Filters).
    int KeepInWebGraph = 0;  // 1: remove a domain the web graph ranks do not hold
    int RankBetterThan = 0;  // remove unless the web graph rank is better than this; 0 = off
};

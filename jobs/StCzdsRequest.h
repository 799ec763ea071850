#pragma once
// The zone-file service run's request: the account, the TLDs, and where zones are kept.

#include <string>
#include <vector>

#include "jobs/CzdsClient.h"

struct StCzdsRequest {
    CzdsSettings settings;
    std::vector<std::string> tlds;  // lower case, without dots; empty: every approved zone
    bool downloadOnly = false;      // fetch the zones, diff nothing
    std::string zonesFolder;        // the install folder's zones/
    std::string today;              // YYYY-MM-DD (UTC): the day a new file is kept under
};

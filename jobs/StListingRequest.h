#pragma once
// The listing import's request: the values of the site's search form.

#include <string>

struct StListingRequest {
    std::string strStatus = "0";  // "0" deleted and on hold, "1" deleted, "2" on hold
    std::string strDays = "60";   // "1", "7", "30" or "60"
    std::string strText1;
    std::string strCond1 = "1";  // "1" contains, "2" starts with, "3" ends with
    std::string strText2;
    std::string strCond2 = "1";  // as strCond1, or "-1", "-2", "-3" for the negations
};

#pragma once
// Job records. Whoever starts a job builds its record; the job owns it from the launch on.

#include <string>
#include <vector>

// One record type for both layouts: the harvesting fields (jobs 1 to 3) and the popularity
// fields (jobs 5, 6, 7 and 9). Each job reads the fields its layout names.
struct StJob {
    // ---- harvesting layout
    std::vector<std::string> pStrEngines;  // checked engines (request of Find Now) or, in the
                                           // popularity layout, the engines to measure
    int nEngines = 0;
    int nPages = 0;               // further result pages (job 1) or remaining crawl depth (job 2)
    std::string strStartAddress;  // 4 characters or fewer: keyword mode
    std::string strKeyword;
    std::string strUrlIncluding;
    std::string strUrlExcluding;
    std::string strPageIncluding;
    std::string strPageExcluding;
    std::string strAddresses;  // job 3: "http://" + host, each followed by ","
    std::string strEngine;     // job 1: the engine queried

    // ---- popularity layout
    int bDeleteLess = 0;
    int nDeleteLess = 0;
    int bRegCheckOnly = 0;
    int bSnapNames = 0;
    int bSnapCheckOnly = 0;
    std::vector<std::string> pStrURLs;  // job 9: table name (4 characters) + domain
    int nURLs = 0;
    int nEngineIndex = 0;  // job 7: the engine measured last
    // job 9: one engine list per domain ("MSN,Google,...,"), parallel to pStrURLs
    std::vector<std::string> pStrEngineLists;
};

// The listing import's request: the values of the site's search form.
struct StListingRequest {
    std::string strStatus = "0";  // "0" deleted and on hold, "1" deleted, "2" on hold
    std::string strDays = "60";   // "1", "7", "30" or "60"
    std::string strText1;
    std::string strCond1 = "1";  // "1" contains, "2" starts with, "3" ends with
    std::string strText2;
    std::string strCond2 = "1";  // as strCond1, or "-1", "-2", "-3" for the negations
};

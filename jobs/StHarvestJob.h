#pragma once
// The record of a harvesting job (the search-engine query, the crawl and the page test) and the
// request that Find Now hands to the document. Whoever starts a job builds its record; the job
// owns it from the launch on.

#include <string>
#include <vector>

struct StHarvestJob {
    // Of the request of Find Now: the checked engines. Empty in the records of the jobs.
    std::vector<std::string> pStrEngines;
    int nPages = 0;               // further result pages (search engine) or crawl depth left
    std::string strStartAddress;  // 4 characters or fewer: keyword mode
    std::string strKeyword;
    std::string strUrlIncluding;
    std::string strUrlExcluding;
    std::string strPageIncluding;
    std::string strPageExcluding;
    std::string strAddresses;  // page test: "http://" + host, each followed by ","
    std::string strEngine;     // search-engine query: the engine queried

    int EngineCount() const { return static_cast<int>(pStrEngines.size()); }
};

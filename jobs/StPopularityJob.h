#pragma once
// The record of the measuring jobs: the registrar check, the popularity coordinator and its
// link counters, and the update of chosen rows. Whoever starts a job builds its record; the job
// owns it from the launch on.

#include <string>
#include <vector>

struct StPopularityJob {
    std::vector<std::string> pStrEngines;  // the engines to measure
    int bDeleteLess = 0;
    int nDeleteLess = 0;
    int bRegCheckOnly = 0;
    int bSnapNames = 0;
    int bSnapCheckOnly = 0;
    std::vector<std::string> pStrURLs;  // update: table name (4 characters) + domain
    int nEngineIndex = 0;               // link counter: the engine measured last
    // update: one engine list per domain ("MSN,Google,...,"), parallel to pStrURLs
    std::vector<std::string> pStrEngineLists;

    int EngineCount() const { return static_cast<int>(pStrEngines.size()); }
};

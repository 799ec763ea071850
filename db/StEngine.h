#pragma once
// One row of table Engines: everything the program knows of a search engine or directory.

#include <memory>
#include <string>
#include <vector>

struct StEngine {
    std::string Name;         // engine name, compared exactly; also the column name in Temp/Main
    int Directory = 0;        // 1: directory (listed / not listed), 0: search engine (link count)
    std::string Site;         // marks a link to the engine itself in its own result pages
    std::string Query;        // first results page for a keyword ("!K")
    std::string QueryNext;    // further results pages ("!K", "!X")
    int Xstart = 0;           // "!X" of the first further page
    int Xstep = 0;            // increase of "!X" from one further page to the next
    std::string QueryListed;  // listing query for a domain ("!K")
    std::string ListedSearchFor;  // text that shows the domain is listed ("!..." = not listed)
    std::string QueryLinkTo;      // link query for a domain ("!K")
    std::string SearchFor;        // text before the result count
    int SearchForNum = 0;         // the count follows the SearchForNum-th occurrence
    int LinkToResPos = 0;         // offset to the count window; also selects its length
};

// The engine table; a running job keeps its copy alive while a reload replaces the manager's.
using EngineTable = std::shared_ptr<const std::vector<StEngine>>;

#pragma once
// The engine table: the rows of table Engines read once into memory, looked up by job threads
// under a lock of its own, so that a job never waits behind a long flush or grid fill.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/SqliteDb.h"
#include "db/StEngine.h"

class EngineStore {
  public:
    // Reads table Engines of `db`. 0; 264 without a database; 4098 when the table cannot be
    // read (the previous table stays) or its first engine has no query.
    int Load(const SqliteDb& db);
    // Forgets the table (the database was closed).
    void Reset();

    EngineTable GetEngineTable() const;
    int GetEngineQuery(std::string_view name, int& directory, std::string& site, std::string& query,
                       std::string& queryNext, int& xstart, int& xstep) const;
    int GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                       std::string& listedSearchFor) const;
    int GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                       std::string& searchFor, int& searchForNum, int& linkToResPos) const;
    std::unique_ptr<StEngine> GetEngine(std::string_view name) const;
    // Writes the templates and paging numbers of an engine, then reads the table again.
    int SaveEngine(const SqliteDb& db, const StEngine* record);
    // The link-query addresses of every engine measured for the domain in `table`.
    int BuildSearchCommands(const SqliteDb& db, std::string_view table,
                            std::vector<std::string>& urls, std::string_view domain) const;

  private:
    // The table and the engine of that name, `cleared` emptied first: 0; 264 without a table;
    // 4098 without such an engine.
    int Lookup(std::string_view name, std::string& cleared, EngineTable& table,
               const StEngine*& engine) const;
    static const StEngine* FindEngine(const std::vector<StEngine>& table, std::string_view name);

    mutable std::mutex m_csEngines;
    EngineTable m_pEngineQueries;
};

/*
 * Keeps the Engines rows in a vector reached through a shared pointer. Load builds a fresh vector
 * and swaps it in under m_csEngines. Readers copy the pointer under that lock and then search the
 * vector without it, so a reload never changes a vector a caller already holds. Every per-engine
 * getter goes through Lookup, which empties one output first and passes the table back so the
 * engine pointer stays valid. SaveEngine writes one row and then calls Load. BuildSearchCommands
 * pairs engine i of the table with column i+1 of a domain's row.
 */
#include "db/EngineStore.h"

#include "db/CellText.h"
#include "db/DbResult.h"
#include "db/EngineRules.h"

int EngineStore::Load(const SqliteDb& db) {
    if (!db.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt query = db.Prepare(
        "SELECT Name, Directory, Site, Query, QueryNext, Xstart, Xstep, QueryListed, "
        "ListedSearchFor, QueryLinkTo, SearchFor, SearchForNum, LinkToResPos FROM [Engines]");
    if (!query.ok()) {
        return DBR_NOT_FOUND;  // the previous table stays in place
    }
    auto table = std::make_shared<std::vector<StEngine>>();
    // A read error part way keeps the rows read so far: the table stays usable.
    while (query.Next() == SqliteStmt::Step::Row) {
        StEngine engine;
        engine.Name = query.Text(0);
        // Any nonzero stored value becomes 1, so Directory is always 0 or 1.
        engine.Directory = query.Int(1) != 0 ? 1 : 0;
        engine.Site = query.Text(2);
        engine.Query = query.Text(3);
        engine.QueryNext = query.Text(4);
        engine.Xstart = static_cast<int>(query.Int(5));
        engine.Xstep = static_cast<int>(query.Int(6));
        engine.QueryListed = query.Text(7);
        engine.ListedSearchFor = query.Text(8);
        engine.QueryLinkTo = query.Text(9);
        engine.SearchFor = query.Text(10);
        engine.SearchForNum = static_cast<int>(query.Int(11));
        engine.LinkToResPos = static_cast<int>(query.Int(12));
        table->push_back(std::move(engine));
    }
    // Only the first row's Query decides the result code, and the new table is installed either
    // way: an empty result still replaces the previous table.
    const bool usable = !table->empty() && !table->front().Query.empty();
    {
        // Jobs that hold the previous table keep it alive until they end.
        std::lock_guard engines(m_csEngines);
        m_pEngineQueries = std::move(table);
    }
    return usable ? DBR_OK : DBR_NOT_FOUND;
}

void EngineStore::Reset() {
    std::lock_guard engines(m_csEngines);
    m_pEngineQueries.reset();
}

EngineTable EngineStore::GetEngineTable() const {
    std::lock_guard engines(m_csEngines);
    // The caller gets its own copy of the pointer, so the vector lives as long as that copy, even
    // after a later Load or Reset.
    return m_pEngineQueries;
}

// Linear, case-sensitive and exact. With duplicate names, the first row in table order wins.
const StEngine* EngineStore::FindEngine(const std::vector<StEngine>& table, std::string_view name) {
    for (const StEngine& engine : table) {
        if (engine.Name == name) {
            return &engine;
        }
    }
    return nullptr;
}

// `engine` points into `*table`, so the caller must keep `table` alive while using it. On
// DBR_NOT_OPEN, `cleared` is left as it was.
int EngineStore::Lookup(std::string_view name, std::string& cleared, EngineTable& table,
                        const StEngine*& engine) const {
    table = GetEngineTable();
    if (!table) {
        return DBR_NOT_OPEN;
    }
    cleared.clear();
    engine = FindEngine(*table, name);
    return engine != nullptr ? DBR_OK : DBR_NOT_FOUND;
}

int EngineStore::GetEngineQuery(std::string_view name, int& directory, std::string& site,
                                std::string& query, std::string& queryNext, int& xstart,
                                int& xstep) const {
    EngineTable table;
    const StEngine* engine = nullptr;
    // `query` is the output Lookup clears, so an unknown engine leaves it empty.
    if (const int rc = Lookup(name, query, table, engine); rc != DBR_OK) {
        return rc;
    }
    directory = engine->Directory;
    site = engine->Site;
    query = engine->Query;
    queryNext = engine->QueryNext;
    xstart = engine->Xstart;
    xstep = engine->Xstep;
    // The outputs are filled even here; an engine without a Query template still counts as not
    // found.
    return query.empty() ? DBR_NOT_FOUND : DBR_OK;
}

int EngineStore::GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                                std::string& listedSearchFor) const {
    EngineTable table;
    const StEngine* engine = nullptr;
    if (const int rc = Lookup(name, queryListed, table, engine); rc != DBR_OK) {
        return rc;
    }
    directory = engine->Directory;
    queryListed = engine->QueryListed;
    listedSearchFor = engine->ListedSearchFor;
    return queryListed.empty() ? DBR_NOT_FOUND : DBR_OK;
}

int EngineStore::GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                                std::string& searchFor, int& searchForNum,
                                int& linkToResPos) const {
    EngineTable table;
    const StEngine* engine = nullptr;
    if (const int rc = Lookup(name, query, table, engine); rc != DBR_OK) {
        return rc;
    }
    directory = engine->Directory;
    // A directory engine has no link query of its own. Its listing template and search text are
    // used instead, and both numbers are zeroed.
    if (engine->Directory != 0) {
        query = engine->QueryListed;
        searchFor = engine->ListedSearchFor;
        searchForNum = 0;
        linkToResPos = 0;
    } else {
        query = engine->QueryLinkTo;
        searchFor = engine->SearchFor;
        searchForNum = engine->SearchForNum;
        linkToResPos = engine->LinkToResPos;
    }
    return query.empty() ? DBR_NOT_FOUND : DBR_OK;
}

std::unique_ptr<StEngine> EngineStore::GetEngine(std::string_view name) const {
    const EngineTable table = GetEngineTable();
    if (!table) {
        return nullptr;
    }
    const StEngine* engine = FindEngine(*table, name);
    if (engine == nullptr) {
        return nullptr;
    }
    // The dialog edits the templates and the paging numbers; the search texts stay out.
    auto copy = std::make_unique<StEngine>();
    copy->Directory = engine->Directory;
    copy->Site = engine->Site;
    copy->Query = engine->Query;
    copy->QueryNext = engine->QueryNext;
    copy->Xstart = engine->Xstart;
    copy->Xstep = engine->Xstep;
    copy->QueryListed = engine->QueryListed;
    copy->QueryLinkTo = engine->QueryLinkTo;
    return copy;
}

// A null record is reported as DBR_NOT_OPEN, the same code as a closed database.
int EngineStore::SaveEngine(const SqliteDb& db, const StEngine* record) {
    if (record == nullptr || !db.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt statement = db.Prepare(
        "UPDATE [Engines] SET Query=?1, QueryNext=?2, Xstart=?3, Xstep=?4, QueryListed=?5, "
        "QueryLinkTo=?6 WHERE Name=?7");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    statement.Bind(1, record->Query);
    statement.Bind(2, record->QueryNext);
    statement.Bind(3, std::int64_t{record->Xstart});
    statement.Bind(4, std::int64_t{record->Xstep});
    statement.Bind(5, record->QueryListed);
    statement.Bind(6, record->QueryLinkTo);
    statement.Bind(7, record->Name);
    if (!statement.Run()) {
        return DBR_DAO_ERROR;
    }
    // Load's own result is not checked; DBR_OK only means the UPDATE ran.
    Load(db);
    return DBR_OK;
}

int EngineStore::BuildSearchCommands(const SqliteDb& db, std::string_view table,
                                     std::vector<std::string>& urls,
                                     std::string_view domain) const {
    const EngineTable engines = GetEngineTable();
    if (!engines) {
        return DBR_NOT_OPEN;
    }
    urls.clear();
    SqliteStmt query = db.Prepare("SELECT " + std::string(kColumnList11) + " FROM [" +
                                  std::string(table) + "] WHERE URL=?1");
    if (!query.ok()) {
        return DBR_DAO_ERROR;
    }
    query.Bind(1, domain);
    // Only the first row matching the domain is read, and no matching row means success with
    // `urls` empty.
    const SqliteStmt::Step step = query.Next();
    if (step == SqliteStmt::Step::Error) {
        return DBR_DAO_ERROR;
    }
    if (step == SqliteStmt::Step::Done) {
        return DBR_OK;
    }
    const int columns = query.ColumnCount();
    // Both bounds apply. For example, 9 engines and 12 columns read columns 1 to 9, while 9
    // engines and 5 columns read only engines 0 to 3.
    for (std::size_t i = 0; i < engines->size() && static_cast<int>(i) + 1 < columns; ++i) {
        const StEngine& engine = (*engines)[i];
        // A column value of -1 skips that engine, as does an engine without a link template.
        if (query.Int(static_cast<int>(i) + 1) == -1 || engine.QueryLinkTo.empty()) {
            continue;
        }
        // A template without "!K" gives nullopt; that engine is left out and no error is reported.
        if (auto url = BuildDomainQuery(engine.QueryLinkTo, engine.Name, domain)) {
            urls.push_back(std::move(*url));
        }
    }
    return DBR_OK;
}

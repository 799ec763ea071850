/*
 * Forwards the front ends' reads, the engine and filter saves and the table export to the database
 * manager, so no front end holds the manager itself. The saves and the delete go through
 * RunReported, passing false as its last argument, which the document's start operations leave at
 * its default. The reads check for a missing manager first and then return DBR_NOT_OPEN, -1, 0,
 * null, false or an empty value instead of calling it.
 */
#include "app/CVexmoorDoc.h"

// What the front ends read of the open database, and the engine, filter and export steps:
// forwards to the database manager, so that no front end holds the manager itself.

int CVexmoorDoc::SaveEngine(const StEngine& record) {
    return RunReported(
        "cannot save engine " + record.Name, [&] { return m_pDomainDB->SaveEngine(&record); },
        false);
}

int CVexmoorDoc::SaveFilter(const std::string& name, const StFilter& record) {
    return RunReported(
        "cannot save the filter " + name, [&] { return m_pDomainDB->SaveFilter(name, record); },
        false);
}

int CVexmoorDoc::DeleteFilter(const std::string& name) {
    return RunReported(
        "cannot delete the filter " + name, [&] { return m_pDomainDB->DeleteFilter(name); }, false);
}

int CVexmoorDoc::ExportTable(const std::string& table, const std::string& path,
                             std::span<const ColumnInfo* const> extra,
                             const ExportOptions& options) {
    // The export also needs an open database, not only a manager.
    if (!m_pDomainDB || !m_pDomainDB->IsOpen()) {
        return DBR_NOT_OPEN;
    }
    return m_pDomainDB->ExportTable(table, path, extra, options);
}

int CVexmoorDoc::ListTable(std::string_view table, std::span<const ColumnInfo* const> columns,
                           const ColumnInfo* sort, bool ascending, GridValues& rows) {
    return m_pDomainDB ? m_pDomainDB->ListTable(table, columns, sort, ascending, rows)
                       : DBR_NOT_OPEN;
}

int CVexmoorDoc::FillGridValues(std::string_view table, GridValues& values, std::string_view sort,
                                const std::vector<bool>& shown) {
    return m_pDomainDB ? m_pDomainDB->FillGridValues(table, values, sort, shown) : DBR_NOT_OPEN;
}

std::string CVexmoorDoc::DatabasePath() const {
    return m_pDomainDB ? m_pDomainDB->DatabasePath() : std::string();
}

std::string CVexmoorDoc::OpenError() const {
    return m_pDomainDB ? m_pDomainDB->OpenError() : std::string();
}

int CVexmoorDoc::ReadRows(std::string_view table, std::string_view columnList,
                          std::vector<GridRow>& rows) {
    return m_pDomainDB ? m_pDomainDB->FillGrid(table, rows, columnList) : DBR_NOT_OPEN;
}

// Returns -1, not 0, without an open database, so an empty table and no database can be told
// apart.
int CVexmoorDoc::CountRows(std::string_view table) {
    return m_pDomainDB && m_pDomainDB->IsOpen() ? m_pDomainDB->CountRows(table) : -1;
}

int CVexmoorDoc::CountMonitored() {
    return m_pDomainDB && m_pDomainDB->IsOpen() ? m_pDomainDB->CountMonitored() : -1;
}

bool CVexmoorDoc::GetHistory(const std::string& domain, std::vector<HistoryRow>& rows,
                             std::string& error) {
    if (!m_pDomainDB) {
        error = "no database is open";
        return false;
    }
    return m_pDomainDB->GetHistory(domain, rows, error);
}

// Without a manager, facts is left as the caller passed it.
int CVexmoorDoc::ListFacts(std::string_view domain, std::optional<RegistryFacts>& facts) {
    return m_pDomainDB ? m_pDomainDB->ListFacts(domain, facts) : DBR_NOT_OPEN;
}

EngineTable CVexmoorDoc::Engines() const {
    return m_pDomainDB ? m_pDomainDB->GetEngineTable() : nullptr;
}

std::unique_ptr<StEngine> CVexmoorDoc::Engine(std::string_view name) const {
    return m_pDomainDB ? m_pDomainDB->GetEngine(name) : nullptr;
}

// The query, directory and search text are discarded; only whether the lookup returns DBR_OK
// counts.
bool CVexmoorDoc::HasListedQuery(std::string_view engine) const {
    int directory = 0;
    std::string query;
    std::string searchFor;
    return m_pDomainDB &&
           m_pDomainDB->GetListedQuery(engine, directory, query, searchFor) == DBR_OK;
}

bool CVexmoorDoc::HasWebGraph() const {
    return m_pDomainDB && m_pDomainDB->HasWebGraph();
}

int CVexmoorDoc::UrlExists(std::string_view domain) {
    return m_pDomainDB ? m_pDomainDB->UrlExists(domain) : 0;
}

// The search addresses are built by the manager into the vector, which stays empty without a
// manager.
std::vector<std::string> CVexmoorDoc::SearchAddresses(std::string_view table,
                                                      std::string_view domain) {
    std::vector<std::string> urls;
    if (m_pDomainDB) {
        m_pDomainDB->BuildSearchCommands(table, urls, domain);
    }
    return urls;
}

std::vector<std::string> CVexmoorDoc::FilterNames() {
    std::vector<std::string> names;
    if (m_pDomainDB) {
        m_pDomainDB->FillFilterNames(names);
    }
    return names;
}

std::unique_ptr<StFilter> CVexmoorDoc::LoadFilter(const std::string& name) {
    return m_pDomainDB ? m_pDomainDB->LoadFilter(name) : nullptr;
}

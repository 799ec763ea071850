// The document's start operations of the registrar check, monitoring and the grids' Update.
#include <algorithm>

#include "app/CVexmoorDoc.h"
#include "app/Settings.h"
#include "db/ColumnCatalogue.h"

namespace {

// The engine list of an updated row: all ten engines, each name followed by ",".
const std::string kAllEngines = std::string(kEngineList) + ",";

}  // namespace

// A null record is replaced by a default one, and every record is marked registrar-check only. A
// single record is passed, and the step count is one more than Temp's rows: 50 rows give 51 steps.
void CVexmoorDoc::StartRegistrarCheck(std::unique_ptr<StPopularityJob> record) {
    if (!m_pDomainDB) {
        return;
    }
    g_bStop = 0;
    // An empty Temp returns before any list is loaded or the record is touched.
    const int count = m_pDomainDB->CountRows("Temp");
    if (count <= 0) {
        return;
    }
    const std::shared_ptr<WorkList> list = LoadTempList("");
    if (!list) {
        return;
    }
    if (!record) {
        record = std::make_unique<StPopularityJob>();
    }
    record->bRegCheckOnly = 1;
    std::vector<JobRecord::Data> records;
    records.emplace_back(std::move(record));
    StartOverList(JobType::RegistrarCheck, static_cast<std::int64_t>(count) + 1, list,
                  std::move(records));
}

// The monitored count only sizes the load; threads and steps follow the rows actually loaded. With
// a threads setting of 8 and 3 loaded rows, three default records start.
void CVexmoorDoc::StartMonitoring() {
    if (!m_pDomainDB) {
        return;
    }
    g_bStop = 0;
    const int count = m_pDomainDB->CountMonitored();
    if (count <= 0) {
        return;
    }
    // This start's own monitoring list, shared by its threads only.
    if (m_pDomainDB->LoadMonitorLinks(count) != DBR_OK) {
        return;
    }
    std::shared_ptr<WorkList> list = m_pDomainDB->MonitorLinks();
    const int rows = list ? static_cast<int>(list->Count()) : 0;
    if (rows <= 0) {
        return;
    }
    const int threads = std::min(std::max(1, SettingThreads()), rows);
    StartOverList(JobType::Monitor, rows, list, std::vector<JobRecord::Data>(threads));
}

// Each entry is the table name followed by the domain, for example "Temp" and "a.com" give
// "Tempa.com", paired with the full engine list. Empty domains are skipped.
void CVexmoorDoc::StartUpdate(const std::string& table, const std::vector<std::string>& selected) {
    if (!m_pDomainDB || (table != "Temp" && table != "Main")) {
        return;
    }
    auto record = std::make_unique<StPopularityJob>();
    for (const std::string& domain : selected) {
        if (domain.empty()) {
            continue;
        }
        record->pStrURLs.push_back(table + domain);
        record->pStrEngineLists.emplace_back(kAllEngines);
    }
    // With nothing to update, this returns before the stop flag is reset or a batch is joined.
    if (record->pStrURLs.empty()) {
        return;
    }
    g_bStop = 0;
    JoinOrBeginBatch();
    AddProgressTotal(static_cast<int>(record->pStrURLs.size()));
    AddJobs(1);
    LaunchJob(JobType::Update, JobRecord(std::move(record)));
}

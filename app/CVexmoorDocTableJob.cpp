// The document's start of a check over the rows of a table, and the archive check's.
#include <algorithm>

#include "app/CVexmoorDoc.h"
#include "app/Settings.h"
#include "base/Log.h"
#include "jobs/JobCatalogue.h"
#include "jobs/StArchiveCheck.h"

namespace {

// The rows of a table that `checkedColumn` (null: any facts row) marks as not yet checked.
std::string UncheckedCondition(const char* checkedColumn) {
    // With checkedColumn "X" the condition reads " WHERE URL NOT IN (SELECT URL FROM [DomainFacts]
    // WHERE X IS NOT NULL)". With null, any URL that has a facts row at all counts as checked.
    std::string facts = "SELECT URL FROM [DomainFacts]";
    if (checkedColumn != nullptr) {
        facts += " WHERE " + std::string(checkedColumn) + " IS NOT NULL";
    }
    return " WHERE URL NOT IN (" + facts + ")";
}

}  // namespace

// Returns the number of rows a job was started over, 0 when there were none (no threads start), or
// -1 with `error` set. The steps run in this order: check the table and the database, check the
// job kind, prepare, load the rows, size the thread count, then start.
int CVexmoorDoc::StartTableJob(JobType type, const TableJobRows& rows, JobRecord::Data record,
                               std::string& error) {
    if (rows.table != "Temp" && rows.table != "Main") {
        error = "The table must be Temp or Main: " + rows.table;
        return -1;
    }
    if (!m_pDomainDB) {
        error = "No database is open";
        return -1;
    }
    const JobKind* kind = FindJobKind(type);
    JobRecord probe;
    probe.data = std::move(record);
    const bool fits = kind != nullptr && kind->table != nullptr && RecordFits(*kind, probe);
    record = std::move(probe.data);
    if (!fits) {
        error = "Job " + std::to_string(static_cast<int>(type)) +
                " is no check over the rows of a table, or was handed another request";
        return -1;
    }
    g_bStop = 0;
    // Prepare runs before any rows are loaded; if it fails, its message is logged and nothing is
    // started.
    if (!kind->table->prepare(record, m_services, error)) {
        WriteLog(error);
        return -1;
    }
    int loaded = DBR_OK;
    switch (rows.scope) {
        case TableScope::All:
            loaded = m_pDomainDB->LoadFilterLinks(rows.table, "");
            break;
        case TableScope::Unchecked:
            loaded = m_pDomainDB->LoadFilterLinks(rows.table,
                                                  UncheckedCondition(kind->table->checkedColumn));
            break;
        case TableScope::Selected:
            loaded = m_pDomainDB->LoadFilterLinksFromGrid(rows.table, rows.selected);
            break;
    }
    // This start's own list: a later start loads another one and leaves this one alone.
    const std::shared_ptr<WorkList> list = m_pDomainDB->FilterLinks();
    if (loaded != DBR_OK || !list) {
        error = "The domains to check could not be read";
        return -1;
    }
    const int count = static_cast<int>(list->Count());
    if (count <= 0) {
        return 0;
    }
    // Threads are limited by the setting (at least 1), the row count and the kind's maxThreads
    // when that is positive. For example, a setting of 10 with 50 rows and maxThreads 4 gives 4
    // threads.
    int threads = std::min(std::max(1, SettingThreads()), count);
    if (kind->table->maxThreads > 0) {
        threads = std::min(threads, kind->table->maxThreads);
    }
    std::vector<JobRecord::Data> records;
    // Each thread gets its own clone of the prepared request, so no two threads share one record.
    const TableJobRequest& request = *std::get<std::unique_ptr<TableJobRequest>>(record);
    for (int i = 0; i < threads; ++i) {
        records.emplace_back(request.Clone());
    }
    StartOverList(type, count, list, std::move(records));
    return count;
}

// The archive check starts with an empty StArchiveCheck; the request supplies only the table,
// scope and selected rows.
int CVexmoorDoc::StartArchiveCheck(const ArchiveCheckRequest& request, std::string& error) {
    return StartTableJob(JobType::ArchiveCheck, request, std::make_unique<StArchiveCheck>(), error);
}

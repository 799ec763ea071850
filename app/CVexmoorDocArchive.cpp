// The document's start operation of the archive check.
#include <algorithm>

#include "app/CVexmoorDoc.h"
#include "app/Settings.h"

int CVexmoorDoc::StartArchiveCheck(const ArchiveCheckRequest& request, std::string& error) {
    if (request.table != "Temp" && request.table != "Main") {
        error = "The table must be Temp or Main: " + request.table;
        return -1;
    }
    if (!m_pDomainDB) {
        error = "No database is open";
        return -1;
    }
    g_bStop = 0;
    int loaded = DBR_OK;
    switch (request.scope) {
        case ArchiveScope::All:
            loaded = m_pDomainDB->LoadFilterLinks(request.table, "");
            break;
        case ArchiveScope::Unchecked:
            loaded = m_pDomainDB->LoadFilterLinks(
                request.table,
                " WHERE URL NOT IN (SELECT URL FROM [DomainFacts] WHERE ArchiveChecked IS NOT "
                "NULL)");
            break;
        case ArchiveScope::Selected:
            loaded = m_pDomainDB->LoadFilterLinksFromGrid(request.table, request.selected);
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
    // The archive is one host with a pace of its own: more threads than a few only wait.
    const int threads = std::min({std::max(1, SettingThreads()), count, 4});
    std::vector<JobRecord::Data> records;
    for (int i = 0; i < threads; ++i) {
        auto record = std::make_unique<StArchiveCheck>();
        record->cdxUrl = m_services.ArchiveCdxUrl;
        record->perMinute = m_services.ArchivePerMinute;
        records.emplace_back(std::move(record));
    }
    StartOverList(JobType::ArchiveCheck, count, list, std::move(records));
    return count;
}

// The document's start operation of the filter.
#include <algorithm>
#include <new>

#include "app/CVexmoorDoc.h"
#include "app/FrontEnd.h"
#include "app/Settings.h"
#include "base/Log.h"
#include "db/FilterRules.h"

namespace {

// Registrars answer few requests at a time from one client.
constexpr int kMaxRegistrationThreads = 8;

// What one filter thread needs of the page's record: the engines, the site states and the
// registration flag; the rules of the pass are done by then.
std::unique_ptr<StFilter> ThreadRecord(const StFilter& filter) {
    std::unique_ptr<StFilter> record;
    try {
        record = std::make_unique<StFilter>();
    } catch (const std::bad_alloc&) {
        WriteLog("Memory allocation failed:", LOG_NO_VALUE, "pSF");
        return nullptr;
    }
    try {
        record->pStrEngines = filter.pStrEngines;
    } catch (const std::bad_alloc&) {
        WriteLog("Memory allocation failed:", LOG_NO_VALUE, "pSF->pStrEngines");
        return nullptr;
    }
    record->nEngines = static_cast<int>(record->pStrEngines.size());
    record->RemoveStatus = filter.RemoveStatus;
    record->EliminateRegistered = filter.EliminateRegistered;
    return record;
}

}  // namespace

void CVexmoorDoc::StartFilter(std::unique_ptr<StFilter> filter) {
    if (!m_pDomainDB || !filter) {
        return;
    }
    g_bStop = 0;
    // The name, zone and expiry rules delete at once, before any thread starts.
    if (HasTableRules(*filter)) {
        RunReported("the filter's rules stopped at a database error",
                    [&] { return m_pDomainDB->ApplyFilterRules("Temp", *filter); });
    }
    // So do the link signals' rules; without the web graph's ranks they remove nothing (the
    // front ends say so before they start).
    if (HasSignalRules(*filter)) {
        int removed = 0;
        m_pDomainDB->TakeFailure();
        const int rc = m_pDomainDB->ApplySignalRules("Temp", *filter, removed);
        if (rc == DBR_NOT_FOUND) {
            WriteLog("Filter: no web graph ranks imported; the link signal rules removed nothing");
        }
        RefreshViews();
        Report(rc, "the filter's web graph rules stopped at a database error");
    }
    if (!HasNetworkTests(*filter)) {
        if (m_pFrontEnd != nullptr) {
            m_pFrontEnd->Beep();
        }
        return;
    }

    JoinOrBeginBatch();
    const int rows = m_pDomainDB->CountRows("Temp");
    AddProgressTotal(rows);
    if (rows <= 0) {
        return;
    }
    int threads = std::min(std::max(1, SettingThreads()), rows);
    if (filter->EliminateRegistered != 0) {
        threads = std::min(threads, kMaxRegistrationThreads);
    }
    // Everything the threads need is made before they are counted, so that a failed
    // preparation leaves no job counted.
    const std::shared_ptr<WorkList> list = LoadTempList("");
    if (!list) {
        return;
    }
    std::vector<JobRecord::Data> records;
    for (int i = 0; i < threads; ++i) {
        std::unique_ptr<StFilter> record = ThreadRecord(*filter);
        if (!record) {
            break;
        }
        records.emplace_back(std::move(record));
    }
    LaunchOverList(JobType::Filter, list, std::move(records));
}

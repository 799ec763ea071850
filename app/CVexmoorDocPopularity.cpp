// The document's start operations of link popularity and the backorder check.
#include "app/CVexmoorDoc.h"

#include <string>

#include "app/Settings.h"
#include "db/CellText.h"
#include "jobs/BackorderClient.h"

// The stop flag is cleared before any check, so a start that returns early has still cleared it.
void CVexmoorDoc::StartPopularity(std::unique_ptr<StPopularityJob> record, PopularityScope scope,
                                  const std::vector<std::string>& selected) {
    if (!m_pDomainDB || !record) {
        return;
    }
    g_bStop = 0;
    if (scope == PopularityScope::Selected && selected.empty()) {
        return;
    }
    std::string condition;
    // The first engine's name is spliced into the SQL, so it must be a known engine name; the
    // condition reads " WHERE <engine>=-1".
    if (scope == PopularityScope::NotAnalyzed) {
        // Only the first engine decides what counts as not analysed yet.
        if (record->pStrEngines.empty() || !IsEngineName(record->pStrEngines.front())) {
            return;
        }
        condition = " WHERE " + record->pStrEngines.front() + "=-1";
    }
    // The progress counts every row of Temp, whatever the scope; the backorder check steps once
    // per batch of five.
    const int rows = m_pDomainDB->CountRows("Temp");
    if (rows <= 0) {
        return;
    }
    std::shared_ptr<WorkList> list;
    if (scope != PopularityScope::Selected) {
        list = LoadTempList(condition);
    } else if (m_pDomainDB->LoadFilterLinksFromGrid("Temp", selected) == DBR_OK) {
        list = m_pDomainDB->FilterLinks();
    }
    if (!list) {
        return;
    }
    if (record->bSnapNames != 0) {
        // Only a client made by PrepareBackorder is updated, and it gets the current time-out
        // setting.
        if (const std::shared_ptr<BackorderClient> client = Backorder()) {
            client->SetTimeout(SettingTimeout());
        }
    }
    // Backorder steps are added once per five rows: 23 rows give 23 + 4 = 27 steps.
    const std::int64_t steps = rows + (record->bSnapNames != 0 ? rows / 5 : 0);
    std::vector<JobRecord::Data> records;
    records.emplace_back(std::move(record));
    StartOverList(JobType::Popularity, steps, list, std::move(records));
}

// Deletes rows strictly below n: with n = 10, a Total of 9 is removed and 10 stays. The result is
// RunReported's.
int CVexmoorDoc::DeleteBelowTotal(int n) {
    g_bStop = 0;
    return RunReported("cannot delete the rows below the total", [&] {
        return m_pDomainDB->ExecuteSQL("DELETE FROM [Temp] WHERE Total < " + std::to_string(n));
    });
}

// With engines chosen, this returns Start and deletes nothing here. Without engines, the deletion
// runs now, and Start follows only when backorder names are wanted.
PopularityPlan CVexmoorDoc::PlanPopularity(const StPopularityJob& record) {
    if (!record.pStrEngines.empty()) {
        return PopularityPlan::Start;
    }
    if (record.bDeleteLess != 0) {
        DeleteBelowTotal(record.nDeleteLess);
        return record.bSnapNames != 0 ? PopularityPlan::Start : PopularityPlan::DeletedOnly;
    }
    return record.bSnapNames != 0 ? PopularityPlan::Start : PopularityPlan::Nothing;
}

// Steps are one per five rows plus one: 23 rows give 5 steps and 4 rows give 1.
void CVexmoorDoc::StartBackorderCheck(std::unique_ptr<StPopularityJob> record) {
    if (!m_pDomainDB || !record) {
        return;
    }
    g_bStop = 0;
    const int rows = m_pDomainDB->CountRows("Temp");
    if (rows <= 0) {
        return;
    }
    const std::shared_ptr<WorkList> list = LoadTempList("");
    if (!list) {
        return;
    }
    // This start only marks: it never deletes and never measures.
    record->bSnapCheckOnly = 1;
    if (const std::shared_ptr<BackorderClient> client = Backorder()) {
        client->SetTimeout(SettingTimeout());
    }
    std::vector<JobRecord::Data> records;
    records.emplace_back(std::move(record));
    StartOverList(JobType::Popularity, rows / 5 + 1, list, std::move(records));
}

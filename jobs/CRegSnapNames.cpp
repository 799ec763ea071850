#include "jobs/CRegSnapNames.h"

#include <algorithm>

#include "jobs/BackorderCheck.h"
#include "jobs/BackorderClient.h"

void CRegSnapNames::DoJob() {
    const StPopularityJob* job = Record<StPopularityJob>();
    if (job == nullptr) {
        return;
    }
    const int engines = static_cast<int>(job->pStrEngines.size());
    const bool checkOnly = job->bSnapCheckOnly != 0;
    WorkList& list = Work();

    // The backorder check first, when asked for. In delete mode only the domains the service
    // reported available go on to be measured; none available, none measured.
    bool anyAvailable = true;
    if (job->bSnapNames != 0 || checkOnly) {
        BackorderOutcome outcome;
        if (const std::shared_ptr<BackorderClient> client = m_pDoc->Backorder()) {
            const BackorderCheckCalls calls{
                [this](std::string_view command) { PushStrStack(command); },
                [this] { StepProgress(1); }, &m_pBatch->stopped};
            outcome = RunBackorderCheck(list, *client, checkOnly, engines > 0, calls);
        }
        anyAvailable = !outcome.available.empty();
        if (engines > 0 && anyAvailable) {
            list.Replace(std::move(outcome.available));
        } else if (!checkOnly) {
            list.Rewind();
        }
    }

    // The thread split: every thread takes its domains from the start's one list, and each
    // starts one engine further on, so that threads starting together ask different engines.
    if (Stopped() || checkOnly || engines == 0) {
        return;
    }
    const std::size_t domains = job->bSnapNames != 0 && !anyAvailable ? 0 : list.Count();
    const int threads =
        static_cast<int>(std::min<std::size_t>(domains, std::max(1, m_pDoc->Threads())));
    for (int i = 0; i < threads; ++i) {
        auto record = std::make_unique<StPopularityJob>();
        record->pStrEngines = job->pStrEngines;
        record->bDeleteLess = job->bDeleteLess;
        record->nDeleteLess = job->nDeleteLess;
        record->bSnapNames = job->bSnapNames;
        record->nEngineIndex = i % engines;
        if (!LaunchSubJob(JobType::LinkCount, JobRecord(std::move(record), m_pJob.workList))) {
            break;  // the batch is over
        }
    }
}

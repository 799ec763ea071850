// The document's start operations of the drop-list import and the zone diff: names about to
// become free, read where the registries publish them, brought into Temp by a job of their
// own through the string stack and one flush.
#include <memory>

#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "jobs/CDropListImport.h"
#include "jobs/CZoneDiffImport.h"
#include "jobs/StDropImport.h"
#include "jobs/StZoneDiff.h"

bool CVexmoorDoc::StartDropListImport(const std::string& fileOrUrl, DropFormat format) {
    if (!m_pDomainDB || fileOrUrl.empty()) {
        return false;
    }
    g_bStop = 0;
    auto request = std::make_unique<StDropImport>();
    request->fileOrUrl = fileOrUrl;
    request->format = format;
    request->cacheFolder = g_strInstallPath + "/droplists";
    JoinOrBeginBatch();
    AddProgressTotal(CDropListImport::kSteps);
    AddJobs(1);
    LaunchJob(JobType::DropListImport, std::move(request));
    return true;
}

bool CVexmoorDoc::StartZoneDiff(const std::string& oldPath, const std::string& newPath,
                                const std::string& tld, const std::string& addedPath) {
    if (!m_pDomainDB || oldPath.empty() || newPath.empty()) {
        return false;
    }
    g_bStop = 0;
    auto request = std::make_unique<StZoneDiff>();
    request->oldPath = oldPath;
    request->newPath = newPath;
    request->tld = tld;
    request->addedPath = addedPath;
    JoinOrBeginBatch();
    AddProgressTotal(CZoneDiffImport::kSteps);
    AddJobs(1);
    LaunchJob(JobType::ZoneDiffImport, std::move(request));
    return true;
}

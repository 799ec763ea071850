// The document's start operations of the drop-list import and the zone diff: names about to
// become free, read where the registries publish them, brought into Temp by a job of their
// own through the string stack and one flush.
#include <ctime>
#include <memory>

#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "jobs/CCzdsImport.h"
#include "jobs/CDropListImport.h"
#include "jobs/CZoneDiffImport.h"
#include "jobs/StCzdsRequest.h"
#include "jobs/StDropImport.h"
#include "jobs/StZoneDiff.h"

// Only the source is required; the request carries the format and the cache folder to the job.
// Progress grows by the job's fixed step count, and one job is counted before it is launched.
bool CVexmoorDoc::StartDropListImport(const std::string& fileOrUrl, DropFormat format) {
    if (!m_pDomainDB || fileOrUrl.empty()) {
        return false;
    }
    g_bStop = 0;
    auto request = std::make_unique<StDropImport>();
    request->fileOrUrl = fileOrUrl;
    request->format = format;
    // Downloaded or copied drop lists are kept under the install folder, whatever database is
    // open.
    request->cacheFolder = g_strInstallPath + "/droplists";
    JoinOrBeginBatch();
    AddProgressTotal(CDropListImport::kSteps);
    AddJobs(1);
    LaunchJob(JobType::DropListImport, std::move(request));
    return true;
}

// Only the two zone file paths are required; the TLD and the added-names path may be empty and are
// passed on as given.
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

bool CVexmoorDoc::StartCzds(const std::vector<std::string>& tlds, bool downloadOnly,
                            std::string& error) {
    if (!m_pDomainDB) {
        error = "no database is open";
        return false;
    }
    // Without both account values no job is started, and the error names the file where they are
    // set.
    if (m_services.CzdsUser.empty() || m_services.CzdsPassword.empty()) {
        error = "no account for the zone file service: set CzdsUser= and CzdsPassword= in " +
                g_strInstallPath + "/services.ini";
        return false;
    }
    g_bStop = 0;
    auto request = std::make_unique<StCzdsRequest>();
    // The user, the password, the two service URLs and the install folder's token file.
    request->settings = {m_services.CzdsUser, m_services.CzdsPassword, m_services.CzdsAuthUrl,
                         m_services.CzdsApiUrl, g_strInstallPath + "/czds-token"};
    request->tlds = tlds;
    request->downloadOnly = downloadOnly;
    request->zonesFolder = g_strInstallPath + "/zones";
    // The request carries the current UTC date as year-month-day, ten characters that fit the
    // 16-byte buffer.
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    gmtime_r(&now, &day);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &day);
    request->today = today;
    JoinOrBeginBatch();
    AddProgressTotal(CCzdsImport::kSteps);
    AddJobs(1);
    LaunchJob(JobType::CzdsImport, std::move(request));
    return true;
}

// The document's start operation of the registry check, and the bootstrap refresh.
#include <algorithm>

#include "app/CVexmoorDoc.h"
#include "app/Settings.h"
#include "base/Log.h"
#include "jobs/RdapBootstrapFiles.h"
#include "jobs/StRegistryCheck.h"

// Fills the registry-check record from the request's table, DNS screen and details, then hands it
// to StartTableJob. That call checks the table, loads the rows and starts the threads, and its
// result comes back unchanged: the row count, 0 when no rows match, or -1 with `error` set.
int CVexmoorDoc::StartRegistryCheck(const RegistryCheckRequest& request, std::string& error) {
    auto record = std::make_unique<StRegistryCheck>();
    record->table = request.table;
    record->dnsScreen = request.dnsScreen;
    record->details = request.details;
    return StartTableJob(JobType::RegistryCheck, request, std::move(record), error);
}

// Maps the refresh result to 0 when the files were updated, 1 when unchanged and -1 on failure,
// and logs `message` in each of those cases.
int CVexmoorDoc::RefreshRdapBootstrap(std::string& message) {
    // A stop left over from an earlier run is cleared first; the refresh is handed this flag's
    // address.
    g_bStop = 0;
    // The timeout is clamped to at least 1, so a setting of 0 or below becomes 1.
    const RefreshResult result = ::RefreshRdapBootstrap(
        RdapSourcesOf(m_services), std::max(1, SettingTimeout()), &g_bStop, message);
    WriteLog(message);
    switch (result) {
        case RefreshResult::kUpdated:
            return 0;
        case RefreshResult::kUnchanged:
            return 1;
        case RefreshResult::kFailed:
            break;
    }
    return -1;
}

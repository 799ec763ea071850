// The document's start operation of the registry check, and the bootstrap refresh.
#include <algorithm>

#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "base/Log.h"
#include "jobs/RdapBootstrapFiles.h"

namespace {

RdapSources SourcesOf(const ServicesConfig& services) {
    return RdapSources{g_strInstallPath + "/rdap", services.RdapBootstrap, services.RdapServers,
                       services.AllowPrivateAddresses};
}

}  // namespace

int CVexmoorDoc::StartRegistryCheck(const RegistryCheckRequest& request, std::string& error) {
    if (request.table != "Temp" && request.table != "Main") {
        error = "The table must be Temp or Main: " + request.table;
        return -1;
    }
    if (!m_pDomainDB) {
        error = "No database is open";
        return -1;
    }
    g_bStop = 0;
    std::shared_ptr<const RdapBootstrap> bootstrap =
        LoadRdapBootstrap(SourcesOf(m_services), error);
    if (!bootstrap) {
        WriteLog(error);
        return -1;
    }
    int loaded = DBR_OK;
    switch (request.scope) {
        case RegistryScope::All:
            loaded = m_pDomainDB->LoadFilterLinks(request.table, "");
            break;
        case RegistryScope::Unchecked:
            loaded = m_pDomainDB->LoadFilterLinks(
                request.table, " WHERE URL NOT IN (SELECT URL FROM [DomainFacts])");
            break;
        case RegistryScope::Selected:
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
    const int threads = std::min(std::max(1, SettingThreads()), count);
    std::vector<JobRecord::Data> records;
    for (int i = 0; i < threads; ++i) {
        auto record = std::make_unique<StRegistryCheck>();
        record->table = request.table;
        record->dnsScreen = request.dnsScreen;
        record->details = request.details;
        record->dnsServers = m_services.DnsServers;
        record->rdapPerMinute = m_services.RdapPerMinute;
        record->bootstrap = bootstrap;
        records.emplace_back(std::move(record));
    }
    StartOverList(JobType::RegistryCheck, count, list, std::move(records));
    return count;
}

int CVexmoorDoc::RefreshRdapBootstrap(std::string& message) {
    g_bStop = 0;
    const RefreshResult result = ::RefreshRdapBootstrap(
        SourcesOf(m_services), std::max(1, SettingTimeout()), &g_bStop, message);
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

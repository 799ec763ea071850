#pragma once
// The registry check's request: what its threads share.

#include <memory>
#include <string>

#include "jobs/TableJobRequest.h"

class RdapBootstrap;

struct StRegistryCheck : TableJobRequest {
    std::unique_ptr<TableJobRequest> Clone() const override {
        return std::make_unique<StRegistryCheck>(*this);
    }

    std::string table = "Temp";  // where RegAvailable is set: "Temp" or "Main"
    bool dnsScreen = true;       // --no-dns clears it
    bool details = false;        // RDAP for delegated names too (dates and lifecycle)
    std::string dnsServers;      // DnsServers= of services.ini
    int rdapPerMinute = 60;
    std::shared_ptr<const RdapBootstrap> bootstrap;
};

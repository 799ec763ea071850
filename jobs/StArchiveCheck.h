#pragma once
// The archive check's request: what its threads share.

#include <memory>
#include <string>

#include "jobs/TableJobRequest.h"

struct StArchiveCheck : TableJobRequest {
    std::unique_ptr<TableJobRequest> Clone() const override {
        return std::make_unique<StArchiveCheck>(*this);
    }

    std::string cdxUrl;  // ArchiveCdxUrl= of services.ini
    int perMinute = 30;  // ArchivePerMinute=
    int maxPages = 20;   // pages of one domain's captures followed by their resume keys
};

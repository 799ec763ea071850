#pragma once
// The archive check's request: what its threads share.

#include <string>

struct StArchiveCheck {
    std::string cdxUrl;  // ArchiveCdxUrl= of services.ini
    int perMinute = 30;  // ArchivePerMinute=
    int maxPages = 20;   // pages of one domain's captures followed by their resume keys
};

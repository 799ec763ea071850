#pragma once
// The drop-list import's request: a list from a file or a URL, in a layout or "automatic".

#include <cstddef>
#include <cstdint>
#include <string>

#include "jobs/DropListFormat.h"

struct StDropImport {
    std::string fileOrUrl;
    DropFormat format = DropFormat::Auto;
    // Where a list fetched from a URL is kept with its validators (the install folder's
    // droplists/).
    std::string cacheFolder;
    // Drop lists are small next to zone files; a larger file is refused.
    std::uintmax_t maxListBytes = std::uintmax_t{1} << 30;
};

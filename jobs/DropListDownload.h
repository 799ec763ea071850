#pragma once
// A drop list fetched from its URL at most once while it stays the same: the copy of the last
// download is kept in a folder with the answer's ETag and Last-Modified, and the next request
// is conditional (If-None-Match, If-Modified-Since); a 304 answer means the kept copy is read
// again instead of downloading the list twice. Requests go through the shared rate limiter
// and honour Retry-After.

#include <atomic>
#include <string>

#include "jobs/CInternetSession.h"

struct DropDownload {
    bool ok = false;
    bool unchanged = false;  // the server said 304: `path` is the copy kept from before
    std::string path;        // the list on disk
    std::string fileName;    // the last part of the URL's path (for the source of CSV rows)
    std::string error;
};

// The file name a URL's list is kept under in the cache folder (letters, digits, ".", "-"
// and "_" of the URL's host and path; a hash keeps two URLs apart).
std::string DropCacheName(const std::string& url);

// Downloads `url` into `cacheFolder` (created when missing), or finds it unchanged.
// Lists larger than `maxBytes` are refused.
DropDownload DownloadDropList(CInternetSession& session, const std::string& url,
                              const std::string& cacheFolder, const std::atomic<int>* stop,
                              std::size_t maxBytes = std::size_t{256} << 20);

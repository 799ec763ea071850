/*
 * Keeps a download's ETag and Last-Modified as lines in a file beside the copy. Of takes them from
 * an answer, Text writes what Read reads back, and AddConditions turns them into conditional
 * request headers.
 */
#include "jobs/DownloadValidators.h"

#include <fstream>

#include "jobs/CInternetSession.h"

DownloadValidators DownloadValidators::Read(const std::string& path) {
    DownloadValidators kept;
    std::ifstream in(path);
    // A missing file gives no lines and both fields empty; unknown lines are skipped and a
    // repeated key keeps its last value.
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("etag=")) {
            kept.etag = line.substr(5);
        } else if (line.starts_with("last-modified=")) {
            kept.lastModified = line.substr(14);
        }
    }
    return kept;
}

DownloadValidators DownloadValidators::Of(const PageResult& page) {
    return DownloadValidators{page.etag, page.lastModified};
}

std::string DownloadValidators::Text() const {
    std::string text;
    if (!etag.empty()) {
        text += "etag=" + etag + "\n";
    }
    if (!lastModified.empty()) {
        text += "last-modified=" + lastModified + "\n";
    }
    return text;
}

// With both fields empty no header is added, and the request is unconditional.
void DownloadValidators::AddConditions(std::vector<std::string>& headers) const {
    if (!etag.empty()) {
        headers.push_back("If-None-Match: " + etag);
    }
    if (!lastModified.empty()) {
        headers.push_back("If-Modified-Since: " + lastModified);
    }
}

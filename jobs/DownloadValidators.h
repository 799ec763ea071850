#pragma once
// What tells whether a file kept from an earlier download is still the server's: the answer's
// ETag and Last-Modified, kept beside the copy in a small file of "etag=" and "last-modified="
// lines, and the headers that make the next request conditional on them.

#include <string>
#include <vector>

struct PageResult;

struct DownloadValidators {
    std::string etag;
    std::string lastModified;

    // The validators kept in `path` (none when it cannot be read).
    static DownloadValidators Read(const std::string& path);
    // The validators an answer carries.
    static DownloadValidators Of(const PageResult& page);
    // The kept file's text: a line for each validator that is not empty.
    std::string Text() const;
    // If-None-Match and If-Modified-Since for the validators that are not empty: the server
    // answers 304 when the file is still the same.
    void AddConditions(std::vector<std::string>& headers) const;
};

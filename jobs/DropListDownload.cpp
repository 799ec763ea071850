#include "jobs/DropListDownload.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "jobs/PoliteFetch.h"

namespace fs = std::filesystem;

namespace {

struct Validators {
    std::string etag;
    std::string lastModified;
};

Validators ReadValidators(const std::string& path) {
    Validators kept;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("etag=")) {
            kept.etag = line.substr(5);
        } else if (line.starts_with("last-modified=")) {
            kept.lastModified = line.substr(14);
        }
    }
    return kept;
}

// Writes `bytes` to `path` through a temporary file and a rename, so that a broken write
// never leaves half a list where the last good one was.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    return !ec;
}

}  // namespace

std::string DropCacheName(const std::string& url) {
    std::string_view rest = url;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string name;
    for (const char c : rest) {
        const bool keep =
            std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        name += keep ? c : '_';
        if (name.size() >= 80) {
            break;
        }
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(url));
    return name + "-" + hash;
}

DropDownload DownloadDropList(CInternetSession& session, const std::string& url,
                              const std::string& cacheFolder, const std::atomic<int>* stop,
                              std::size_t maxBytes) {
    DropDownload download;
    std::string_view path = url;
    path = path.substr(0, path.find_first_of("?#"));
    download.fileName = std::string(path.substr(path.rfind('/') + 1));
    std::error_code ec;
    fs::create_directories(cacheFolder, ec);
    const std::string base = cacheFolder + "/" + DropCacheName(url);
    download.path = base + ".list";
    const std::string metaPath = base + ".meta";

    std::vector<std::string> headers;
    if (fs::exists(download.path, ec)) {
        const Validators kept = ReadValidators(metaPath);
        if (!kept.etag.empty()) {
            headers.push_back("If-None-Match: " + kept.etag);
        }
        if (!kept.lastModified.empty()) {
            headers.push_back("If-Modified-Since: " + kept.lastModified);
        }
    }
    const PageResult page = GetPolitely(session, url, headers, RetryPolicy{}, stop, maxBytes + 1);
    if (page.stopped) {
        download.error = "stopped";
        return download;
    }
    if (!page.opened || page.readFailed) {
        download.error = url + ": " + (page.error.empty() ? "no answer" : page.error);
        return download;
    }
    if (page.status == 304 && !headers.empty()) {
        download.ok = true;
        download.unchanged = true;
        return download;
    }
    if (page.status != 200) {
        download.error = url + ": the server answered " + std::to_string(page.status);
        return download;
    }
    if (page.text.size() > maxBytes) {
        download.error =
            url + ": the list is larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return download;
    }
    std::string meta;
    if (!page.etag.empty()) {
        meta += "etag=" + page.etag + "\n";
    }
    if (!page.lastModified.empty()) {
        meta += "last-modified=" + page.lastModified + "\n";
    }
    if (!WriteWhole(download.path, page.text) || !WriteWhole(metaPath, meta)) {
        download.error = "cannot write " + download.path;
        return download;
    }
    download.ok = true;
    return download;
}

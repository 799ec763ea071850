/*
 * Fetches a drop list into a cache folder and reuses the kept copy while the server reports it
 * unchanged. Each URL maps to a ".list" file holding the body and a ".meta" file holding the
 * answer's validators. Conditions are sent only when the ".list" file already exists. Every
 * failure returns with `ok` false and a message in `error`, and nothing is written unless the
 * answer was a 200 within the size limit.
 */
#include "jobs/DropListDownload.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "base/FileSteps.h"
#include "jobs/DownloadValidators.h"
#include "jobs/PoliteFetch.h"

namespace fs = std::filesystem;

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
        DownloadValidators::Read(metaPath).AddConditions(headers);
    }
    // The cap passed on is one byte above maxBytes, so the size check below can tell a list of
    // exactly maxBytes from a longer one.
    const PageResult page = GetPolitely(session, url, headers, RetryPolicy{}, stop, maxBytes + 1);
    if (page.stopped) {
        download.error = "stopped";
        return download;
    }
    if (!page.opened || page.readFailed) {
        download.error = url + ": " + (page.error.empty() ? "no answer" : page.error);
        return download;
    }
    // A 304 counts only when the request carried conditions, which happens only with a kept copy
    // on disk; otherwise it falls through to the status error.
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
        // With the default limit, 256 << 20 shifted right by 20 reads "256 MiB".
        download.error =
            url + ": the list is larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return download;
    }
    if (!WriteWholeFile(download.path, page.text) ||
        !WriteWholeFile(metaPath, DownloadValidators::Of(page).Text())) {
        download.error = "cannot write " + download.path;
        return download;
    }
    download.ok = true;
    return download;
}

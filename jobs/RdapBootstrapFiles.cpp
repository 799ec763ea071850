/*
 * Decides where the RDAP bootstrap is read from and refreshes it. LoadRdapBootstrap first copies
 * the shipped bootstrap and server table into the install's rdap folder where they are missing. It
 * then reads the bootstrap file, from that folder or from the path services.ini gives, followed by
 * the folder's server table and then the services.ini pairs. Because later servers overwrite
 * earlier ones, the services.ini pairs win. RefreshRdapBootstrap downloads the file with the
 * validators saved by the previous refresh and checks the answer by parsing it before it replaces
 * dns.json.
 */
#include "jobs/RdapBootstrapFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/FileSteps.h"
#include "base/InstallPath.h"
#include "jobs/CInternetSession.h"
#include "jobs/DownloadValidators.h"
#include "jobs/PoliteFetch.h"
#include "jobs/RdapData.h"
#include "jobs/ServicesConfig.h"

namespace fs = std::filesystem;

namespace {

bool IsUrl(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// The file is read whole in binary; false only when it cannot be opened.
bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

// Never overwrites an existing file, so edits to servers.txt and refreshed bootstraps survive; a
// failed write is not reported here.
void LayOut(const std::string& path, const char* shipped) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        WriteWholeFile(path, shipped);
    }
}

}  // namespace

RdapSources RdapSourcesOf(const ServicesConfig& services) {
    return RdapSources{g_strInstallPath + "/rdap", services.RdapBootstrap, services.RdapServers,
                       services.AllowPrivateAddresses};
}

std::string BootstrapPath(const RdapSources& sources) {
    if (!sources.bootstrap.empty() && !IsUrl(sources.bootstrap)) {
        return sources.bootstrap.rfind("file://", 0) == 0 ? sources.bootstrap.substr(7)
                                                          : sources.bootstrap;
    }
    return sources.folder + "/dns.json";
}

std::shared_ptr<const RdapBootstrap> LoadRdapBootstrap(const RdapSources& sources,
                                                       std::string& error) {
    std::error_code ec;
    // The error-code overload keeps a failed creation from throwing; it then surfaces as an
    // unreadable bootstrap file below.
    fs::create_directories(sources.folder, ec);
    LayOut(sources.folder + "/dns.json", kShippedRdapBootstrap);
    LayOut(sources.folder + "/servers.txt", kShippedRdapServers);

    auto bootstrap = std::make_shared<RdapBootstrap>();
    const std::string path = BootstrapPath(sources);
    std::string text;
    if (!ReadText(path, text)) {
        error = "The RDAP bootstrap file cannot be read: " + path;
        return nullptr;
    }
    std::string why;
    if (!bootstrap->AddBootstrapJson(text, why)) {
        error = "The RDAP bootstrap file " + path + " is not usable: " + why;
        return nullptr;
    }
    std::string table;
    // If servers.txt cannot be read, the shipped table is used in its place.
    bootstrap->AddServers(ReadText(sources.folder + "/servers.txt", table) ? table
                                                                           : kShippedRdapServers);
    bootstrap->AddServers(sources.servers);
    return bootstrap;
}

RefreshResult RefreshRdapBootstrap(const RdapSources& sources, int timeoutSeconds,
                                   const std::atomic<int>* stop, std::string& message) {
    // An empty setting also ends here, since it is not a URL.
    if (!IsUrl(sources.bootstrap)) {
        message = "RdapBootstrap= names a file, not a URL: nothing to refresh";
        return RefreshResult::kFailed;
    }
    std::error_code ec;
    fs::create_directories(sources.folder, ec);
    const std::string target = sources.folder + "/dns.json";
    const std::string metaPath = target + ".meta";
    // The meta file: the ETag on its first line, Last-Modified on its second.
    std::string meta;
    DownloadValidators kept;
    // Validators are loaded only when dns.json exists, so a 304 can never leave the folder without
    // a bootstrap file.
    if (ReadText(metaPath, meta) && fs::exists(target, ec)) {
        std::istringstream lines(meta);
        std::getline(lines, kept.etag);
        std::getline(lines, kept.lastModified);
    }
    std::vector<std::string> headers = {"Accept: application/json"};
    kept.AddConditions(headers);
    SessionOptions options;
    // A 30-second setting gives 30000 ms each for connecting and stalling, and 300000 ms for the
    // whole transfer.
    options.connectTimeoutMs = timeoutSeconds * 1000L;
    options.stallTimeoutMs = timeoutSeconds * 1000L;
    options.totalTimeoutMs = timeoutSeconds * 10000L;
    options.allowPrivateAddresses = sources.allowPrivateAddresses;
    options.stopFlag = stop;
    CInternetSession session(options);
    const PageResult page = GetPolitely(session, sources.bootstrap, headers, RetryPolicy(), stop);
    if (page.stopped) {
        message = "The bootstrap refresh was stopped";
        return RefreshResult::kFailed;
    }
    if (!page.opened) {
        message = "The bootstrap file could not be fetched: " + page.error;
        return RefreshResult::kFailed;
    }
    // A 304 can only follow a request carrying the saved validators, so the existing file is
    // current.
    if (page.status == 304) {
        message = "The RDAP bootstrap file is up to date";
        return RefreshResult::kUnchanged;
    }
    // The body is parsed into a throwaway object before anything touches disk, so a bad or empty
    // answer leaves the old dns.json in place.
    RdapBootstrap check;
    std::string why;
    if (page.status != 200 || page.readFailed || !check.AddBootstrapJson(page.text, why) ||
        check.size() == 0) {
        message = "The bootstrap file was not replaced: the server answered " +
                  std::to_string(page.status) + (why.empty() ? "" : " (" + why + ")");
        return RefreshResult::kFailed;
    }
    if (!WriteWholeFile(target, page.text)) {
        message = "The bootstrap file could not be written: " + target;
        return RefreshResult::kFailed;
    }
    // Written only after dns.json succeeded; a header the server did not send leaves an empty
    // line, and this write's result is not checked.
    WriteWholeFile(metaPath, page.etag + "\n" + page.lastModified + "\n");
    message = "The RDAP bootstrap file was refreshed: " + std::to_string(check.size()) + " labels";
    return RefreshResult::kUpdated;
}

// The document's drop-list import and zone diff: names about to become free, read where the
// registries publish them, brought into Temp through the string stack and one flush.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "jobs/CInternetSession.h"
#include "jobs/DropCommands.h"
#include "jobs/DropListDownload.h"
#include "jobs/ZoneDiff.h"

namespace {

// Drop lists are small next to zone files; a larger file is refused.
constexpr std::uintmax_t kMaxListBytes = std::uintmax_t{1} << 30;

}  // namespace

std::string CVexmoorDoc::ImportDropList(const std::string& fileOrUrl, DropFormat format,
                                        DropImportReport& report) {
    if (!m_pDomainDB) {
        return "no database is open";
    }
    std::string path = fileOrUrl;
    std::string fileName = std::filesystem::path(path).filename().string();
    if (path.starts_with("http://") || path.starts_with("https://")) {
        // A list on the web is kept with its validators, so that an unchanged list is not
        // downloaded twice.
        SessionOptions options;
        options.connectTimeoutMs = SettingTimeout() * 1000L;
        options.stallTimeoutMs = SettingTimeout() * 1000L;
        CInternetSession internet(options);
        const DropDownload download =
            DownloadDropList(internet, path, g_strInstallPath + "/droplists", nullptr);
        if (!download.ok) {
            return download.error;
        }
        report.downloaded = !download.unchanged;
        report.unchanged = download.unchanged;
        path = download.path;
        fileName = download.fileName;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream file(path, std::ios::binary);
    if (ec || !std::filesystem::is_regular_file(path, ec) || !file) {
        return "cannot read " + path;
    }
    if (size > kMaxListBytes) {
        return path + " is too large for a drop list";
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const DropList list = ParseDropList(bytes.str(), format, fileName);
    report.format = list.format;
    report.source = list.source;
    report.names = list.rows.size();
    report.skipped = list.skipped;
    if (!list.error.empty()) {
        return path + ": " + list.error;
    }
    if (list.rows.empty()) {
        return path + ": no names in it (" + std::to_string(list.skipped) + " lines skipped)";
    }
    if (ImportDropCommands(DropListCommands(list)) != DBR_OK) {
        return "the import of " + path + " failed";
    }
    return {};
}

std::string CVexmoorDoc::ImportZoneDiff(const std::string& oldPath, const std::string& newPath,
                                        const std::string& tld, const std::string& addedPath,
                                        ZoneDiffReport& report) {
    if (!m_pDomainDB) {
        return "no database is open";
    }
    ZoneDiffOptions options;
    options.tld = tld;
    options.listAdded = !addedPath.empty();
    const ZoneDiffResult diff = ZoneDiff::Run(oldPath, newPath, options);
    if (!diff.ok) {
        return diff.error.empty() ? "the zone diff was stopped" : diff.error;
    }
    report.tld = diff.tld;
    report.oldNames = diff.oldNames;
    report.newNames = diff.newNames;
    report.left = diff.removed.size();
    report.came = diff.addedCount;
    if (diff.newNames == 0 && diff.oldNames > 0) {
        // An empty or cut download would make every name look gone.
        return newPath + " delegates no names: not a zone file of ." + diff.tld;
    }
    if (!addedPath.empty()) {
        std::ofstream added(addedPath, std::ios::binary | std::ios::trunc);
        for (const std::string& name : diff.added) {
            added << name << '\n';
        }
        if (!added.flush()) {
            return "cannot write " + addedPath;
        }
    }
    report.leftZone = ZoneFileDate(newPath);
    if (ImportDropCommands(ZoneDiffCommands(diff, report.leftZone)) != DBR_OK) {
        return "the names that left the zone could not be stored";
    }
    return {};
}

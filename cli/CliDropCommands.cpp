// import-drops and zone-diff: names about to become free, read from a registry's drop list,
// a drop-catcher's or listing site's export, or from the difference of two daily zone files.
#include "cli/CliCheckCommands.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "db/DbResult.h"
#include "jobs/CInternetSession.h"
#include "jobs/DropCommands.h"
#include "jobs/DropListDownload.h"
#include "jobs/DropListFormat.h"
#include "jobs/ZoneDiff.h"

namespace {

// Drop lists are small next to zone files; a list larger than this is refused.
constexpr std::uintmax_t kMaxListBytes = std::uintmax_t{1} << 30;

constexpr std::array<CliOption, 1> kImportDropsOptions{{{"format"}}};

int RunImportDrops(CliSession& session, const CliArgs& args) {
    if (args.Positional().size() != 1) {
        return session.Usage("import-drops takes one file or URL");
    }
    const std::string formatName = args.ValueOr("format", "auto");
    const std::optional<DropFormat> format = DropFormatFromName(formatName);
    if (!format) {
        return session.Usage("--format must be auto, nask, nominet, iis, dropcatch, csv or list");
    }
    std::string path = args.Positional().front();
    std::string fileName = std::filesystem::path(path).filename().string();
    std::string how;
    if (path.starts_with("http://") || path.starts_with("https://")) {
        // A list on the web is kept in the install folder with its validators, so that an
        // unchanged list is not downloaded twice.
        if (const int rc = session.OpenInstallFolder(); rc != kExitOk) {
            return rc;
        }
        SessionOptions options;
        options.connectTimeoutMs = SettingTimeout() * 1000L;
        options.stallTimeoutMs = SettingTimeout() * 1000L;
        CInternetSession internet(options);
        const DropDownload download =
            DownloadDropList(internet, path, g_strInstallPath + "/droplists", nullptr);
        if (!download.ok) {
            return session.Fail(download.error);
        }
        how = download.unchanged ? " (unchanged since the last download: the kept copy)"
                                 : " (downloaded)";
        path = download.path;
        fileName = download.fileName;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream file(path, std::ios::binary);
    if (ec || !std::filesystem::is_regular_file(path, ec) || !file) {
        return session.Fail("cannot read " + path);
    }
    if (size > kMaxListBytes) {
        return session.Fail(path + " is too large for a drop list");
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const DropList list = ParseDropList(bytes.str(), *format, fileName);
    if (!list.error.empty()) {
        return session.Fail(path + ": " + list.error);
    }
    if (list.rows.empty()) {
        return session.Fail(path + ": no names in it (" + std::to_string(list.skipped) +
                            " lines skipped)");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    if (session.Doc().ImportDropCommands(DropListCommands(list)) != DBR_OK) {
        return session.Fail("the import of " + path + " failed");
    }
    session.Out() << "format " << DropFormatName(list.format) << ", source " << list.source << ": "
                  << list.rows.size() << " names read, " << list.skipped << " lines skipped" << how
                  << "\n";
    return kExitOk;
}

constexpr std::array<CliOption, 2> kZoneDiffOptions{{{"tld"}, {"added"}}};

int RunZoneDiff(CliSession& session, const CliArgs& args) {
    if (args.Positional().size() != 2) {
        return session.Usage("zone-diff takes two zone files, the older first");
    }
    const std::string& oldPath = args.Positional()[0];
    const std::string& newPath = args.Positional()[1];
    const std::string addedPath = args.ValueOr("added", "");
    if (args.Has("added") && addedPath.empty()) {
        return session.Usage("--added needs a file name");
    }
    ZoneDiffOptions options;
    options.tld = args.ValueOr("tld", "");
    options.listAdded = !addedPath.empty();
    // The database must open before the long read, so that a wrong --db fails at once.
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    const ZoneDiffResult diff = ZoneDiff::Run(oldPath, newPath, options);
    if (!diff.ok) {
        return session.Fail(diff.error.empty() ? "the zone diff was stopped" : diff.error);
    }
    if (diff.newNames == 0 && diff.oldNames > 0) {
        return session.Fail(newPath + " delegates no names: not a zone file of ." + diff.tld);
    }
    if (!addedPath.empty()) {
        std::ofstream added(addedPath, std::ios::binary | std::ios::trunc);
        for (const std::string& name : diff.added) {
            added << name << '\n';
        }
        if (!added.flush()) {
            return session.Fail("cannot write " + addedPath);
        }
    }
    const std::string leftZone = ZoneFileDate(newPath);
    if (session.Doc().ImportDropCommands(ZoneDiffCommands(diff, leftZone)) != DBR_OK) {
        return session.Fail("the names that left the zone could not be stored");
    }
    session.Out() << "zone ." << diff.tld << ": " << diff.oldNames << " names before, "
                  << diff.newNames << " after; " << diff.removed.size() << " left the zone on "
                  << leftZone << ", " << diff.addedCount << " came in\n";
    return kExitOk;
}

constexpr auto kDropCommands = std::to_array<CliCommand>({
    {"import-drops", "import-drops (FILE|URL) [--format auto|nask|nominet|iis|dropcatch|csv|list]",
     kImportDropsOptions, RunImportDrops},
    {"zone-diff", "zone-diff OLD NEW [--tld TLD] [--added FILE]", kZoneDiffOptions, RunZoneDiff},
});

}  // namespace

std::span<const CliCommand> DropCommands() {
    return kDropCommands;
}

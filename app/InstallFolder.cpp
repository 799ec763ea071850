/*
 * Finds or lays out the program's install folder. LocateInstallFolder reads InstallPath from a
 * config file under XDG_CONFIG_HOME or HOME. A value there must name an existing directory. A
 * missing or empty value is a first run: PrepareInstallFolder lays out the default folder, then
 * the path is appended to the config file. Layout creates the DB folder, the template database, a
 * database copied from the template and services.ini, each only when absent. Failures come back as
 * a false result with a one-line error, not as exceptions.
 */
#include "app/InstallFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "db/StagingFile.h"
#include "db/TemplateDatabase.h"
#include "jobs/ServicesConfig.h"

namespace fs = std::filesystem;

namespace {

// The variable is used only when it is set and absolute. Otherwise HOME plus the suffix is used,
// and an unset HOME leaves the suffix alone, e.g. "/.config".
std::string EnvOrHome(const char* variable, const char* homeSuffix) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + homeSuffix;
}

std::string StripTrailingSlashes(std::string path) {
    // A lone "/" is kept; "/data///" becomes "/data".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The InstallPath value of the config file, empty when the file or the key is missing.
std::string ReadInstallPath(const std::string& configFile) {
    std::ifstream in(configFile);
    std::string line;
    while (std::getline(in, line)) {
        // A trailing CR is dropped, so CRLF files are read the same way.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto start = line.find_first_not_of(" \t");
        // Leading blanks are skipped and the 12-character key must match exactly, including case.
        // Only the first matching line counts.
        if (start == std::string::npos || line.compare(start, 12, "InstallPath=") != 0) {
            continue;
        }
        std::string value = line.substr(start + 12);
        const auto end = value.find_last_not_of(" \t");
        // Trailing blanks are trimmed: "  InstallPath=/opt/k  " gives "/opt/k", while
        // "InstallPath=" alone gives an empty value, which counts as a first run.
        value.erase(end == std::string::npos ? 0 : end + 1);
        return value;
    }
    return {};
}

}  // namespace

std::string InstallConfigFilePath() {
    return EnvOrHome("XDG_CONFIG_HOME", "/.config") + "/Harrowfield/Vexmoor.conf";
}

std::string DefaultInstallFolderPath() {
    return EnvOrHome("XDG_DATA_HOME", "/.local/share") + "/Kestrova";
}

bool IsFolderWritable(const std::string& folder) {
    // Both write and search permission are needed to create entries in a directory; access checks
    // them with the real user and group IDs.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool PrepareInstallFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    // This also creates the folder itself, and directories that already exist are no error.
    fs::create_directories(folder + "/DB", ec);
    if (ec) {
        error = "cannot create the install folder " + folder + "/DB: " + ec.message();
        return false;
    }
    const std::string templatePath = folder + "/Vexmoor.md";
    // An existing template is kept as it is.
    if (!fs::exists(templatePath)) {
        if (!CreateTemplateDatabase(templatePath, error)) {
            return false;
        }
    }
    const std::string databasePath = folder + "/DB/Vexmoor.mdb";
    // symlink_status makes a link at that name count as present even when its target is missing,
    // so it is not copied over.
    if (!fs::exists(fs::symlink_status(databasePath, ec))) {
        // Copied beside its place under an unguessable name, then renamed: a link planted at
        // the database's name is replaced, never written through.
        StagingFile copy(databasePath);
        if (!copy.ok() || !copy.CopyFrom(templatePath) || !copy.Commit()) {
            error = "cannot create " + databasePath + ": " + copy.Error();
            return false;
        }
    }
    const std::string servicesPath = folder + "/services.ini";
    if (!fs::exists(servicesPath)) {
        // The file holds the backorder service's credentials: readable by its owner only.
        const std::string text = FormatServicesIni(ServicesConfig());
        // O_EXCL makes the open fail if anything, a link included, already has that name; mode
        // 0600 applies only because the file is created here.
        const int fd = ::open(servicesPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool written = fd >= 0;
        std::size_t done = 0;
        // Loops over partial writes; a write returning 0 or -1 ends the loop as a failure.
        while (written && done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            written = n > 0;
            done += written ? static_cast<std::size_t>(n) : 0;
        }
        // A failing close also counts as a failed write.
        if (fd >= 0 && ::close(fd) != 0) {
            written = false;
        }
        if (!written) {
            error = "cannot write " + servicesPath;
            return false;
        }
    }
    return true;
}

InstallFolderResult LocateInstallFolder() {
    InstallFolderResult result;
    const std::string configFile = InstallConfigFilePath();
    std::string installPath = StripTrailingSlashes(ReadInstallPath(configFile));

    if (!installPath.empty()) {
        std::error_code ec;
        // With the error_code form, a folder that cannot be examined is also reported as not
        // existing.
        if (!fs::is_directory(installPath, ec)) {
            result.error =
                "the install folder " + installPath + " named in " + configFile + " does not exist";
            return result;
        }
        result.ok = true;
        result.path = installPath;
        return result;
    }

    // First run: lay out the default folder, then record it, as an installer would.
    installPath = DefaultInstallFolderPath();
    if (!PrepareInstallFolder(installPath, result.error)) {
        return result;
    }
    std::error_code ec;
    // Errors are ignored here; failing to write the config file is caught after the close.
    fs::create_directories(fs::path(configFile).parent_path(), ec);
    // A file that exists without InstallPath keeps whatever else it holds.
    bool needsLineEnd = false;
    {
        std::ifstream existing(configFile, std::ios::binary | std::ios::ate);
        // Looks at the last byte so the appended line starts on a line of its own when the file
        // lacks a final newline.
        if (existing && existing.tellg() > 0) {
            existing.seekg(-1, std::ios::end);
            needsLineEnd = existing.get() != '\n';
        }
    }
    std::ofstream out(configFile, std::ios::binary | std::ios::app);
    out << (needsLineEnd ? "\n" : "") << "InstallPath=" << installPath << "\n";
    out.close();
    // Checking the stream after close also catches a failed open, since the writes then set
    // failbit.
    if (!out) {
        result.error = "cannot write " + configFile;
        return result;
    }
    result.ok = true;
    result.created = true;
    result.path = installPath;
    return result;
}

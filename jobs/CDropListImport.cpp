#include "jobs/CDropListImport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "jobs/DropCommands.h"
#include "jobs/DropListDownload.h"
#include "jobs/StDropImport.h"

// Reads a drop list from a local path or, for http and https addresses, from the copy that
// DownloadDropList keeps in the cache folder. It then parses the list in the requested format and
// queues all its commands with one PushStrStackAll. Each failure is reported and returns before
// anything is queued. The three progress steps follow the fetch, the parse and the queueing.
void CDropListImport::DoJob() {
    const StDropImport* request = Record<StDropImport>();
    if (request == nullptr) {
        return;
    }
    std::string path = request->fileOrUrl;
    // The local path's file name goes to the parser; a download replaces it with the downloaded
    // file's name.
    std::string fileName = std::filesystem::path(path).filename().string();
    std::string fetched;
    if (path.starts_with("http://") || path.starts_with("https://")) {
        // A list on the web is kept with its validators, so that an unchanged list is not
        // downloaded twice.
        CInternetSession internet(MakeSessionOptions(1000, 1000));
        const DropDownload download =
            DownloadDropList(internet, path, request->cacheFolder, &m_pBatch->stopped);
        // A stop during the download returns with no report, even when the download also failed.
        if (Stopped()) {
            return;
        }
        if (!download.ok) {
            ReportFailure(download.error);
            return;
        }
        fetched = download.unchanged ? " (unchanged since the last download: the kept copy)"
                                     : " (downloaded)";
        path = download.path;
        fileName = download.fileName;
    }
    StepProgress(1);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream file(path, std::ios::binary);
    // A missing path, a directory or a stream that did not open all get the same cannot-read
    // report.
    if (ec || !std::filesystem::is_regular_file(path, ec) || !file) {
        ReportFailure("cannot read " + path);
        return;
    }
    // A file over maxListBytes is refused before any of it is read into memory.
    if (size > request->maxListBytes) {
        ReportFailure(path + " is too large for a drop list");
        return;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // A stream that failed before its end is a read error; merely reaching the end is not.
    if (!file && !file.eof()) {
        ReportFailure("cannot read " + path);
        return;
    }
    const DropList list = ParseDropList(bytes.str(), request->format, fileName);
    StepProgress(1);
    if (!list.error.empty()) {
        ReportFailure(path + ": " + list.error);
        return;
    }
    // A list that parsed without error but yielded no rows is also a failure, reported with its
    // count of skipped lines.
    if (list.rows.empty()) {
        ReportFailure(path + ": no names in it (" + std::to_string(list.skipped) +
                      " lines skipped)");
        return;
    }
    if (!PushStrStackAll(DropListCommands(list))) {
        return;  // stopped: nothing of the list is queued
    }
    // Reached only when every command of the list was queued.
    StepProgress(1);
    Report("format " + std::string(DropFormatName(list.format)) + ", source " + list.source + ": " +
           std::to_string(list.rows.size()) + " names read, " + std::to_string(list.skipped) +
           " lines skipped" + fetched);
}

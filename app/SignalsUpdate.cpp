/*
 * Turns a signals request into an import into the store. With no source, NewestRanksUrl fetches
 * the web graph's release list and picks the ranks file of the newest release. A URL source is
 * first downloaded into a partial file named after the URL's hash, as a conditional request
 * against the last import from the same URL, and is then imported from that file. A file source is
 * imported directly under its absolute path. Progress of both the download and the import goes to
 * the request's single callback, tagged with the phase.
 */
#include "app/SignalsUpdate.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "base/DateText.h"
#include "db/SignalsIndex.h"
#include "jobs/CInternetSession.h"
#include "jobs/PoliteFetch.h"
#include "jobs/ServicesConfig.h"
#include "jobs/SignalsDownload.h"
#include "jobs/WebGraphRelease.h"

namespace {

// Gives seconds since the epoch for text starting YYYY-MM-DDTHH:MM:SS, read as UTC; 0 when the
// text is shorter than 19 characters or does not parse.
std::time_t FromIsoUtc(const std::string& text) {
    std::tm parts{};
    if (text.size() < 19 || !strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts))
        return 0;
    return timegm(&parts);
}

// The ranks file of the web graph's newest release: its list read through the shared rate
// limiter. False with the reason.
bool NewestRanksUrl(const SignalsUpdateRequest& request, bool host, std::string& url,
                    std::string& release, std::string& error) {
    if (request.webGraphInfoUrl.empty() || request.webGraphDataUrl.empty()) {
        error = "no file or URL given, and no list of web graph releases to choose from";
        return false;
    }
    SessionOptions options;
    options.connectTimeoutMs = 30000;
    options.stallTimeoutMs = 60000;
    options.allowPrivateAddresses = request.allowPrivateAddresses;
    CInternetSession session(options);
    const PageResult page =
        GetPolitely(session, request.webGraphInfoUrl, {"Accept: application/json"}, RetryPolicy{},
                    nullptr, 1u << 20);
    // A page that opened and read but did not answer 200 reports its status, for example "URL: the
    // server answered 404"; any other failure reports the page's own error.
    if (!page.opened || page.readFailed || page.status != 200) {
        error =
            request.webGraphInfoUrl + ": " +
            (page.opened && !page.readFailed ? "the server answered " + std::to_string(page.status)
                                             : page.error);
        return false;
    }
    std::string why;
    const std::optional<WebGraphRelease> newest = NewestWebGraphRelease(page.text, why);
    if (!newest) {
        error = request.webGraphInfoUrl + ": " + why;
        return false;
    }
    release = newest->id;
    url = WebGraphRanksUrl(request.webGraphDataUrl, newest->id, host);
    return true;
}

}  // namespace

SignalsUpdateRequest MakeSignalsRequest(const ServicesConfig& services, std::string source,
                                        std::optional<SignalKind> kind) {
    SignalsUpdateRequest request;
    request.source = std::move(source);
    request.kind = kind;
    request.webGraphInfoUrl = services.WebGraphInfoUrl;
    request.webGraphDataUrl = services.WebGraphDataUrl;
    request.allowPrivateAddresses = services.AllowPrivateAddresses;
    return request;
}

bool IsSignalsUrl(const std::string& source) {
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

SignalsUpdateResult UpdateSignals(SignalsStore& store, const SignalsUpdateRequest& given) {
    SignalsUpdateResult result;
    // Works on a copy, so that an empty source and kind can be filled in from the newest release
    // before the rest of the function uses them.
    SignalsUpdateRequest request = given;
    if (request.source.empty()) {
        const SignalKind kind = request.kind.value_or(SignalKind::CcDomain);
        if (kind != SignalKind::CcDomain && kind != SignalKind::CcHost) {
            result.error =
                "only the web graph's ranks (cc-domain, cc-host) are found without a "
                "file or URL";
            return result;
        }
        if (!NewestRanksUrl(request, kind == SignalKind::CcHost, request.source, result.release,
                            result.error)) {
            return result;
        }
        // The kind is set explicitly, so the import is not left to tell it from the name or the
        // first line.
        request.kind = kind;
    }
    const auto importProgress = [&](std::uint64_t done, std::uint64_t total) {
        return !request.progress || request.progress("import", done, total);
    };
    SignalsStore::ImportRequest import;
    import.kind = request.kind;
    import.source = request.source;
    import.progress = importProgress;

    std::string partPath;
    if (IsSignalsUrl(request.source)) {
        std::error_code made;
        std::filesystem::create_directories(store.Folder(), made);
        // One partial file per URL, so that a stopped transfer resumes with its own bytes.
        char name[40];
        // "download-", 16 hex digits and ".part" make 30 characters, which fit the 40-byte buffer
        // with its terminator.
        std::snprintf(name, sizeof name, "download-%016llx.part",
                      static_cast<unsigned long long>(SignalNameHash(request.source)));
        partPath = store.Folder() + "/" + name;
        SignalsDownloadRequest download;
        download.url = request.source;
        download.partPath = partPath;
        download.allowPrivateAddresses = request.allowPrivateAddresses;
        // The last import's ETag and time are sent only when that import came from this very URL;
        // a kind that is neither given nor guessed sends none.
        const std::optional<SignalKind> kind =
            request.kind ? request.kind : GuessSignalKind(request.source);
        if (kind) {
            if (const auto last = store.ImportOf(*kind); last && last->source == request.source) {
                download.etag = last->etag;
                download.lastModified = FromIsoUtc(last->published);
            }
        }
        download.progress = [&](std::uint64_t done, std::uint64_t total) {
            return !request.progress || request.progress("download", done, total);
        };
        const SignalsDownloadResult got = DownloadSignalsFile(download);
        switch (got.outcome) {
            // Nothing new: the result carries the stored record of the last import when there is
            // one, and the partial file and its .etag companion are removed.
            case SignalsDownloadResult::Outcome::NotModified:
                result.ok = true;
                result.notModified = true;
                if (kind && store.ImportOf(*kind))
                    result.record = *store.ImportOf(*kind);
                std::remove(partPath.c_str());
                std::remove((partPath + ".etag").c_str());
                return result;
            // Stopped and failed transfers both return with the partial files still in place.
            case SignalsDownloadResult::Outcome::Stopped:
                result.stopped = true;
                result.error = "stopped (the transfer resumes from here next time)";
                return result;
            case SignalsDownloadResult::Outcome::Failed:
                result.error = request.source + ": " + got.error;
                return result;
            case SignalsDownloadResult::Outcome::Complete:
                break;
        }
        import.path = partPath;
        import.etag = got.etag;
        // A zero time from the download leaves the import's publication time unassigned.
        if (got.lastModified > 0)
            import.published = IsoUtc(got.lastModified);
    } else {
        import.path = request.source;
        std::error_code absolute;
        // Only the record's source becomes absolute and normalized, so lists/../ranks.txt run from
        // /data gives /data/ranks.txt; the path read stays as given, and so does the source if
        // absolute fails.
        const auto full = std::filesystem::absolute(request.source, absolute);
        if (!absolute)
            import.source = full.lexically_normal().string();
    }
    result.ok = store.ImportFile(import, result.record, result.error);
    // Stopping is told apart from other import failures only by the error text "stopped".
    result.stopped = !result.ok && result.error == "stopped";
    if (!partPath.empty() && (result.ok || !result.stopped)) {
        // A complete file that imported, or one that cannot: either way not worth resuming.
        std::remove(partPath.c_str());
        std::remove((partPath + ".etag").c_str());
    }
    return result;
}

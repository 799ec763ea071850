/*
 * Downloads one list file with libcurl into the request's partial file. It resumes from the bytes
 * already kept when an ETag saved beside them lets the server confirm the file is unchanged;
 * otherwise it sends the last import's validators as a conditional GET. DownloadSignalsFile loops:
 * it waits for the host's turn at the shared rate limiter and runs one Attempt. When the answer
 * was a 429 or 503 with Retry-After, it defers the host and tries again, within maxTries. Attempt
 * shares one Transfer with four libcurl callbacks (headers, body, socket opening, progress), then
 * maps the Transfer's flags to a single outcome.
 */
#include "jobs/SignalsDownload.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "jobs/AddressRules.h"
#include "jobs/CInternetSession.h"
#include "jobs/ProxyRules.h"
#include "jobs/RateLimiter.h"

namespace {

// Past the whole-transfer limit, a transfer goes on only if it has averaged this (64 KiB/s) since
// its start. For example, at 400 s it needs 400 × 65536 = 26,214,400 bytes.
constexpr curl_off_t kMinPaceBytesPerSecond = 64 << 10;

// The state of one Attempt, reached by every callback through its user pointer. It lives on
// Attempt's stack, so it outlives curl_easy_perform.
struct Transfer {
    using Clock = std::chrono::steady_clock;

    const SignalsDownloadRequest* request = nullptr;
    Clock::time_point started = Clock::now();
    std::string url;          // the address of the answer being read (after redirects)
    bool proxied = false;     // a proxy resolves the host of `url`
    std::string refusedHost;  // set: an address the transfer may not reach was asked for
    bool pastDeadline = false;
    // Opened lazily by OnWrite on the first body bytes of a 200 or 206, so an error page or a 304
    // leaves the partial file as it was.
    std::FILE* file = nullptr;
    std::uint64_t offset = 0;  // bytes kept from an earlier transfer
    bool append = false;       // the answer is a 206 for the range asked
    bool opened = false;
    bool writeFailed = false;
    bool stopped = false;
    long status = 0;
    std::string etag;

    bool OpenFile() {
        opened = true;
        // "a" puts the new range after the kept bytes, and "w" truncates and starts over. The
        // glibc "e" flag opens the file close-on-exec.
        file = std::fopen(request->partPath.c_str(), append ? "abe" : "wbe");
        return file != nullptr;
    }
};

// The whole-transfer limit; none given: 300 s.
long TotalLimitMs(const SignalsDownloadRequest& request) {
    // A zero or negative totalTimeoutMs falls back to 300000 ms.
    return request.totalTimeoutMs > 0 ? request.totalTimeoutMs : 300000;
}

std::string RefusedText(const std::string& host) {
    return "Refused: " + host +
           " is a loopback, private or link-local address (AllowPrivateAddresses in "
           "services.ini)";
}

// Strips trailing CR, LF and spaces, and leading spaces only (tabs stay). For example, "
// \"abc\"\r\n" becomes "\"abc\"", quotes kept.
std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return text.substr(start);
}

// Called once per header line of every answer in a redirect chain. Returning less than size *
// count makes libcurl abort the transfer, which is how a redirect is refused.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect): what counts is the last one.
        const std::size_t space = line.find(' ');
        // The status is read from the text after the first space, so "HTTP/1.1 206 Partial
        // Content" gives 206, and a line without a space gives 0. Clearing the ETag keeps a
        // redirect's ETag from being taken for the final answer's.
        transfer->status = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
        transfer->etag.clear();
    } else if (line.size() > 5 && strncasecmp(line.c_str(), "etag:", 5) == 0) {
        // Kept with its quotes, because it is sent back verbatim in If-Range and If-None-Match.
        transfer->etag = Trim(line.substr(5));
    } else if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) {
        // A redirect to an address literal of the user's own network is not followed.
        const std::string next = ResolveUrl(transfer->url, Trim(line.substr(9)));
        const std::string host = UrlHost(next);
        if (!transfer->request->allowPrivateAddresses && IsInternalAddress(host)) {
            transfer->refusedHost = host;
            // libcurl then fails with a write error, but Attempt checks refusedHost first, so the
            // refusal is what gets reported.
            return 0;
        }
        transfer->url = next;
        transfer->proxied = ProxyApplies(next, host);
    }
    return size * count;
}

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // The full count is returned so libcurl keeps reading; the status and Retry-After of the error
    // answer stay available.
    if (transfer->status != 200 && transfer->status != 206)
        return size * count;  // an error page: read and dropped
    if (!transfer->opened) {
        // Appends only when the server honoured the range with a 206. A 200 to a resumed request
        // means the If-Range ETag no longer matched, so the whole file is rewritten from byte 0.
        transfer->append = transfer->status == 206 && transfer->offset > 0;
        if (!transfer->OpenFile()) {
            transfer->writeFailed = true;
            // Returning 0 aborts with a write error; writeFailed lets Attempt name the path
            // instead.
            return 0;
        }
    }
    if (std::fwrite(data, size, count, transfer->file) != count) {
        transfer->writeFailed = true;
        return 0;
    }
    return size * count;
}

// Every new connection: an address the transfer may not reach is refused before a socket
// exists. Through a proxy the address is the proxy's, which the user chose.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    // Runs on the resolved address, so a name that resolves to an internal address is caught here,
    // not only a literal.
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->request->allowPrivateAddresses && !transfer->proxied &&
        IsInternalSocketAddress(&address->addr)) {
        // Attempt tests only whether refusedHost is empty, so an empty host becomes "?" to still
        // mark the refusal.
        transfer->refusedHost = UrlHost(transfer->url);
        if (transfer->refusedHost.empty())
            transfer->refusedHost = "?";
        return CURL_SOCKET_BAD;
    }
    // SOCK_CLOEXEC keeps the socket from being inherited by child processes.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// libcurl calls this periodically because NOPROGRESS is 0; a nonzero return aborts. `now` counts
// only this transfer's bytes, not the kept ones.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    // Past the deadline only a transfer that has kept the pace from its start goes on.
    const auto elapsed = Transfer::Clock::now() - transfer->started;
    if (elapsed >= std::chrono::milliseconds(TotalLimitMs(*transfer->request))) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
        // Whole seconds are truncated, and resumed bytes don't count toward the pace. For example,
        // with a 300 s limit, at 300.9 s this transfer must have brought 300 × 65536 = 19,660,800
        // bytes.
        if (now < kMinPaceBytesPerSecond * static_cast<curl_off_t>(seconds)) {
            transfer->pastDeadline = true;
            return 1;
        }
    }
    if (!transfer->request->progress)
        return 0;
    // Progress is reported in file terms. For example, with 1,000,000 kept bytes and 500 appended,
    // it reports 1,000,500. Until OnWrite sets append, the base is 0, and an unknown total is
    // passed as 0.
    const std::uint64_t base = transfer->append ? transfer->offset : 0;
    const bool go =
        transfer->request->progress(base + static_cast<std::uint64_t>(now),
                                    total > 0 ? base + static_cast<std::uint64_t>(total) : 0);
    // Marks a user Stop so it isn't reported as the deadline.
    if (!go)
        transfer->stopped = true;
    return go ? 0 : 1;
}

// One transfer; `retryAfter` gets the server's Retry-After (seconds) of a 429 or 503.
SignalsDownloadResult Attempt(const SignalsDownloadRequest& request, long& retryAfter) {
    SignalsDownloadResult result;
    Transfer transfer;
    transfer.request = &request;
    transfer.url = request.url;
    const std::string host = UrlHost(request.url);
    transfer.proxied = ProxyApplies(request.url, host);
    // The URL's own host is checked before libcurl starts. A name that resolves to an internal
    // address is caught later in OnOpenSocket.
    if (!request.allowPrivateAddresses && IsInternalAddress(host)) {
        result.error = RefusedText(host);
        return result;
    }
    struct stat info {};
    // The partial file's size is the resume offset; a missing or empty file leaves it at 0.
    if (stat(request.partPath.c_str(), &info) == 0 && info.st_size > 0)
        transfer.offset = static_cast<std::uint64_t>(info.st_size);
    // The ETag the partial bytes came with: a resumed range must be of the same file.
    std::string partTag;
    // The .etag file is written beside the partial file at the end of an earlier Attempt. Without
    // it, the kept bytes can't be tied to a version, and the else branch below starts over.
    if (transfer.offset > 0)
        std::getline(std::ifstream(request.partPath + ".etag"), partTag);

    CURL* easy = curl_easy_init();
    if (!easy) {
        result.error = "cannot start a transfer";
        return result;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // libcurl uses no signals, which threaded transfers need.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Kestrova");
    // Only http and https, for the first URL and for every redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    // Fails a transfer that stays under 1 byte/s for stallSeconds.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
    // Asks libcurl for the answer's Last-Modified, which fills result.lastModified.
    curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
    // Enables OnProgress even without a progress callback, since the deadline check lives there.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (transfer.offset > 0 && !partTag.empty()) {
        // Go on where the last transfer stopped, if the file is still the same one.
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(transfer.offset));
        // With If-Range, the server answers 206 only if the ETag still matches; otherwise it sends
        // a 200 with the whole file, which OnWrite writes from the start.
        headers = curl_slist_append(headers, ("If-Range: " + partTag).c_str());
        // Provisional: it is cleared below unless the server really appended or answered 416.
        result.resumed = true;
    } else {
        // With the offset at 0, OnWrite truncates and OnProgress adds no kept bytes.
        transfer.offset = 0;
        if (!request.etag.empty())
            headers = curl_slist_append(headers, ("If-None-Match: " + request.etag).c_str());
        if (request.lastModified > 0) {
            curl_easy_setopt(easy, CURLOPT_TIMECONDITION,
                             static_cast<long>(CURL_TIMECOND_IFMODSINCE));
            curl_easy_setopt(easy, CURLOPT_TIMEVALUE_LARGE,
                             static_cast<curl_off_t>(request.lastModified));
        }
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(easy);
    curl_off_t fileTime = -1;
    curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &fileTime);
    long unmet = 0;
    curl_easy_getinfo(easy, CURLINFO_CONDITION_UNMET, &unmet);
    curl_off_t after = 0;
    curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &after);
    // Retry-After counts only on a 429 or 503; libcurl gives 0 when the header is absent, which
    // means no retry.
    retryAfter = (transfer.status == 429 || transfer.status == 503) && after > 0
                     ? static_cast<long>(after)
                     : 0;
    curl_easy_cleanup(easy);
    // The header list is freed only after the easy handle that refers to it.
    curl_slist_free_all(headers);
    // A failing fclose (an unflushed write) counts as a write failure.
    if (transfer.file && std::fclose(transfer.file) != 0)
        transfer.writeFailed = true;

    result.status = transfer.status;
    result.etag = transfer.etag;
    result.lastModified = fileTime > 0 ? static_cast<std::time_t>(fileTime) : 0;
    // A 416 to a range that starts at the file's size means the partial file is already whole. For
    // example, 5,000,000 bytes kept of a 5,000,000-byte file.
    const bool wholeAlready = result.resumed && transfer.status == 416;
    result.resumed = result.resumed && (transfer.append || wholeAlready);
    // The first matching reason wins. A refusal, the deadline and Stop all abort the transfer, so
    // each is tested before the libcurl code they produce.
    if (!transfer.refusedHost.empty()) {
        result.error = RefusedText(transfer.refusedHost);
    } else if (transfer.pastDeadline) {
        result.error = "Operation timed out: the transfer took longer than " +
                       std::to_string(TotalLimitMs(request)) + " ms";
    } else if (transfer.stopped) {
        result.outcome = SignalsDownloadResult::Outcome::Stopped;
        result.error = "stopped";
    } else if (transfer.status == 304 || unmet) {
        result.outcome = SignalsDownloadResult::Outcome::NotModified;
    } else if (transfer.writeFailed) {
        result.error = "cannot write " + request.partPath;
    } else if (code != CURLE_OK && !wholeAlready) {
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    } else if (wholeAlready) {
        // The range asked starts at the end: the partial file is the whole file.
        result.outcome = SignalsDownloadResult::Outcome::Complete;
    } else if (transfer.status != 200 && transfer.status != 206) {
        result.error = "the server answered " + std::to_string(transfer.status);
    } else {
        result.outcome = SignalsDownloadResult::Outcome::Complete;
    }
    // Written only when this attempt opened the file and the answer carried an ETag. The next
    // Attempt reads it back for If-Range.
    if (!transfer.etag.empty() && transfer.opened)
        std::ofstream(request.partPath + ".etag", std::ios::trunc) << transfer.etag << '\n';
    return result;
}

// Waits for the host's turn at the shared limiter, asking `progress` (at zero bytes) every
// fifth of a second whether to go on; false when stopped.
bool WaitTurn(const SignalsDownloadRequest& request, const std::string& host) {
    for (;;) {
        const std::chrono::milliseconds ready = RateLimiter::Shared().ReadyIn(host);
        if (ready.count() <= 0) {
            return RateLimiter::Shared().Acquire(host, nullptr, std::chrono::milliseconds(0)) ==
                   RateLimiter::Wait::kGo;
        }
        if (request.progress && !request.progress(0, 0)) {
            return false;
        }
        // For example, with the host ready in 1500 ms, the loop sleeps about eight times, asking
        // progress each time.
        std::this_thread::sleep_for(std::min(ready, std::chrono::milliseconds(200)));
    }
}

}  // namespace

SignalsDownloadResult DownloadSignalsFile(const SignalsDownloadRequest& request) {
    InitInternet();
    // Keys the limiter per host, shared with every other request to that host.
    const std::string host = RateLimiter::HostKey(request.url);
    for (int attempt = 0;; ++attempt) {
        if (!WaitTurn(request, host)) {
            SignalsDownloadResult stopped;
            stopped.outcome = SignalsDownloadResult::Outcome::Stopped;
            stopped.error = "stopped";
            return stopped;
        }
        long retryAfter = 0;
        SignalsDownloadResult result = Attempt(request, retryAfter);
        // Without a Retry-After, every result is final, a failure as well as a success.
        if (retryAfter <= 0) {
            return result;
        }
        // No request to the host, from this or any thread, before its pause has passed.
        RateLimiter::Shared().Defer(host, std::chrono::seconds(retryAfter));
        // For example, with maxTries 3, the third 429 returns. A pause longer than
        // longestRetryAfter returns at once. Otherwise, the next WaitTurn waits out the deferral.
        if (attempt + 1 >= request.maxTries || retryAfter > request.longestRetryAfter) {
            result.error += " (asked to wait " + std::to_string(retryAfter) + " s)";
            return result;
        }
    }
}

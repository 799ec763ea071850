/*
 * Talks to the zone file service. It signs in for a bearer token, keeps it in an owner-only file,
 * lists zone download links and downloads one zone with resume. Send is the path for authorized
 * requests. It gets a token from memory, then the kept file, then a new sign-in, renews it once on
 * 401, and retries with backoff what WorthRetrying allows. FetchZone writes through Send into a
 * .part file, keeps validators beside it, and keeps the last two files per TLD. m_error carries
 * the latest failure text between methods.
 */
#include "jobs/CzdsClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "base/FileSteps.h"
#include "jobs/CzdsRules.h"
#include "jobs/DownloadValidators.h"
#include "jobs/RateLimiter.h"

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file yields an empty string, which the token parser then receives.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a file readable by its owner only, through a temporary file and a rename.
bool WriteOwnerOnly(const std::string& path, const std::string& text) {
    // The temporary sits beside the target, so the rename replaces it in one step and a reader
    // sees the old or the new file, never a half-written one.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // The mode given to open applies only when it creates the file and is masked by the umask, so
    // an existing temporary is set to 0600 as well.
    bool ok = ::fchmod(fd, 0600) == 0;
    const char* data = text.data();
    std::size_t left = text.size();
    // Loops until every byte is written; a write returning 0 or an error ends it as a failure.
    while (ok && left > 0) {
        const ssize_t written = ::write(fd, data, left);
        ok = written > 0;
        if (ok) {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    // The file is closed on every path, and a failed close counts. On any failure the temporary is
    // removed and the target is left untouched.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Sleeps in 20 ms slices, so a stop is noticed within about 20 ms. Returns false when stopped,
// true after the full delay; a null stop gives a plain sleep.
bool SleepFor(std::chrono::milliseconds delay, const std::atomic<int>* stop) {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The reason text for messages: no connection first, then a broken read, else the status code.
std::string Why(const PageResult& page) {
    if (!page.opened) {
        return page.error.empty() ? "no answer" : page.error;
    }
    if (page.readFailed) {
        return "the answer broke off: " + page.error;
    }
    return "the server answered " + std::to_string(page.status);
}

}  // namespace

CzdsClient::CzdsClient(CInternetSession& session, CzdsSettings settings,
                       const std::atomic<int>* stop, RetryPolicy policy)
    : m_session(session), m_settings(std::move(settings)), m_stop(stop), m_policy(policy) {
    // Trailing slashes are trimmed so that appending "/czds/..." gives exactly one slash.
    while (m_settings.apiUrl.ends_with('/')) {
        m_settings.apiUrl.pop_back();
    }
}

bool CzdsClient::Authenticate() {
    // Cleared first, so a failed sign-in leaves no token behind.
    m_token.clear();
    const std::string body =
        nlohmann::json{{"username", m_settings.user}, {"password", m_settings.password}}.dump();
    const std::vector<std::string> headers = {"Content-Type: application/json",
                                              "Accept: application/json"};
    PageResult page;
    // At most maxRetries + 1 posts, so 3 gives 4. It gives up early when the answer is not worth
    // retrying or its Retry-After exceeds the longest allowed. A positive Retry-After within the
    // limit skips the backoff sleep here.
    for (int attempt = 0;; ++attempt) {
        // The sign-in answer is read up to 64 KiB (64 << 10).
        page = m_session.Post(m_settings.authUrl, body, headers, 64u << 10);
        if (page.stopped) {
            m_error = "stopped";
            return false;
        }
        if (attempt >= m_policy.maxRetries || !WorthRetrying(page) ||
            page.retryAfterSeconds > m_policy.longestRetryAfter.count()) {
            break;
        }
        if (page.retryAfterSeconds <= 0 &&
            !SleepFor(BackoffDelay(attempt + 1, m_policy.backoffBase, m_policy.backoffCap),
                      m_stop)) {
            m_error = "stopped";
            return false;
        }
    }
    // m_signInFailed marks a refusal rather than a transport stop, so FetchZone ends at once
    // instead of retrying.
    if (!page.opened || page.readFailed || page.status != 200) {
        m_error = "the zone file service refused the sign-in (" + Why(page) + ")";
        m_signInFailed = true;
        return false;
    }
    const std::optional<std::string> token = CzdsTokenFromAnswer(page.text);
    if (!token) {
        m_error = "the zone file service's sign-in answer holds no token";
        m_signInFailed = true;
        return false;
    }
    m_token = *token;
    const CzdsToken kept{m_settings.user, static_cast<std::int64_t>(std::time(nullptr)), m_token};
    // m_token is already set here, so even when the file cannot be written, later calls in this
    // client reuse the token.
    if (!m_settings.tokenPath.empty() &&
        !WriteOwnerOnly(m_settings.tokenPath, FormatCzdsToken(kept))) {
        m_error = "cannot write " + m_settings.tokenPath;
        return false;
    }
    return true;
}

bool CzdsClient::EnsureToken(bool renew) {
    if (!renew && !m_token.empty()) {
        return true;
    }
    // Only a token kept for the same user and still fresh by the current time is reused; anything
    // else leads to a new sign-in.
    if (!renew && !m_settings.tokenPath.empty()) {
        const std::optional<CzdsToken> kept = ParseCzdsToken(ReadText(m_settings.tokenPath));
        if (kept && CzdsTokenFresh(*kept, m_settings.user, std::time(nullptr))) {
            m_token = kept->token;
            return true;
        }
    }
    return Authenticate();
}

PageResult CzdsClient::Send(const std::string& url, std::vector<std::string> headers,
                            const std::function<bool(int, std::string_view)>* download) {
    PageResult page;
    if (!EnsureToken(false)) {
        page.error = m_error;
        // EnsureToken reports a stop only through the "stopped" text in m_error.
        page.stopped = m_error == "stopped";
        return page;
    }
    // An empty slot is reserved for the Authorization header and rewritten on each attempt, so a
    // renewed token replaces the old one.
    headers.push_back({});
    bool renewed = false;
    for (int attempt = 0;; ++attempt) {
        headers.back() = "Authorization: Bearer " + m_token;
        // Downloads stream into the callback; other answers are read up to 16 MiB (16 << 20).
        page = download != nullptr ? m_session.Download(url, headers, *download)
                                   : m_session.GetRaw(url, headers, 16u << 20);
        if (page.stopped) {
            return page;
        }
        // Only the first 401 triggers a renewal; a second 401 goes through the ordinary retry
        // rules.
        if (page.opened && page.status == 401 && !renewed) {
            // The kept token has expired or was revoked: one new sign-in, then the request again.
            renewed = true;
            if (!EnsureToken(true)) {
                page.error = m_error;
                page.stopped = m_error == "stopped";
                return page;
            }
            continue;
        }
        // A broken download is resumed by the caller; anything else that may pass is tried
        // again here.
        const bool broken = download != nullptr && page.opened && page.readFailed;
        if (broken || attempt >= m_policy.maxRetries || !WorthRetrying(page) ||
            page.retryAfterSeconds > m_policy.longestRetryAfter.count()) {
            return page;
        }
        // Backoff grows with the attempt number up to the cap; a positive Retry-After skips this
        // sleep.
        if (page.retryAfterSeconds <= 0 &&
            !SleepFor(BackoffDelay(attempt + 1, m_policy.backoffBase, m_policy.backoffCap),
                      m_stop)) {
            page.stopped = true;
            return page;
        }
    }
}

// Returns the download links, or nullopt with m_error set.
std::optional<std::vector<std::string>> CzdsClient::ZoneLinks() {
    const PageResult page =
        Send(m_settings.apiUrl + "/czds/downloads/links", {"Accept: application/json"}, nullptr);
    if (page.stopped) {
        m_error = "stopped";
        return std::nullopt;
    }
    if (!page.opened || page.readFailed || page.status != 200) {
        // When Send already carried EnsureToken's message, that message is kept rather than
        // wrapped in a second one.
        m_error =
            page.error == m_error && !m_error.empty()
                ? m_error
                : "the zone file service's list of zones could not be read (" + Why(page) + ")";
        return std::nullopt;
    }
    bool ok = false;
    std::vector<std::string> links = CzdsLinksFromAnswer(page.text, ok);
    if (!ok) {
        m_error = "the zone file service's list of zones is not a JSON array";
        return std::nullopt;
    }
    return links;
}

ZoneFetch CzdsClient::FetchZone(const std::string& link, const std::string& tld,
                                const std::string& folder, const std::string& today) {
    ZoneFetch fetch;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The last name KeptZoneFiles returns is taken as the newest kept file; if it already has
    // today's name, no request is made.
    const std::vector<std::string> kept = KeptZoneFiles(tld, FileNamesIn(folder));
    const std::string target = folder + "/" + KeptZoneName(tld, today);
    if (!kept.empty()) {
        fetch.path = folder + "/" + kept.back();
        if (fetch.path == target) {
            fetch.outcome = ZoneFetch::Outcome::kAlreadyToday;
            return fetch;
        }
    }
    // A part of an earlier day's download is of another version: it goes.
    for (const std::string& name : FileNamesIn(folder)) {
        if (name.starts_with(tld + "-") && name.ends_with(".zone.gz.part") &&
            folder + "/" + name != target + ".part") {
            fs::remove(folder + "/" + name, ec);
            fs::remove(folder + "/" + name + ".meta", ec);
        }
    }
    const std::string part = target + ".part";
    const std::string partMeta = part + ".meta";
    const std::string meta = folder + "/" + tld + ".meta";

    for (int attempt = 0;; ++attempt) {
        // Measured on every attempt, since a broken attempt may have grown the part.
        std::uintmax_t partSize = fs::exists(part, ec) ? fs::file_size(part, ec) : 0;
        std::vector<std::string> headers;
        if (partSize > 0) {
            const DownloadValidators of = DownloadValidators::Read(partMeta);
            // The ETag is preferred over Last-Modified. A 1,000,000-byte part sends "Range:
            // bytes=1000000-" with If-Range, so a changed file comes back whole as 200.
            const std::string& validator = !of.etag.empty() ? of.etag : of.lastModified;
            if (validator.empty()) {
                // Nothing tells whether the rest would be of the same file: start again.
                fs::remove(part, ec);
                partSize = 0;
            } else {
                headers.push_back("Range: bytes=" + std::to_string(partSize) + "-");
                headers.push_back("If-Range: " + validator);
            }
        }
        // A fresh start with an earlier file sends that download's conditions from the TLD's meta
        // file, so an unchanged zone can come back as 304.
        if (partSize == 0 && !kept.empty()) {
            DownloadValidators::Read(meta).AddConditions(headers);
        }
        std::FILE* out = nullptr;
        bool openFailed = false;
        // The part is opened on the first data: appended for 206, truncated for 200. A failed open
        // or short write returns false to the download.
        const std::function<bool(int, std::string_view)> sink = [&](int status,
                                                                    std::string_view data) {
            if (out == nullptr && !openFailed) {
                // 206: the rest of the part; 200: the whole file from its start.
                out = std::fopen(part.c_str(), status == 206 ? "ab" : "wb");
                openFailed = out == nullptr;
            }
            return out != nullptr && std::fwrite(data.data(), 1, data.size(), out) == data.size();
        };
        const PageResult page = Send(link, headers, &sink);
        // A refused sign-in ends the fetch with its message; another attempt would only sign in
        // again.
        if (m_signInFailed) {
            fetch.error = m_error;
            return fetch;
        }
        // Counts as closed when nothing was ever opened.
        const bool closed = out == nullptr || std::fclose(out) == 0;
        // The answer's validators are saved beside the part, so a later resume can send If-Range.
        if (fs::exists(part, ec) && (page.status == 200 || page.status == 206)) {
            std::ofstream(partMeta, std::ios::binary | std::ios::trunc)
                << DownloadValidators::Of(page).Text();
        }
        if (page.stopped) {
            fetch.outcome = ZoneFetch::Outcome::kStopped;
            fetch.error = "stopped";
            return fetch;
        }
        // A 304 counts only with a kept file; fetch.path already names it.
        if (page.opened && page.status == 304 && !kept.empty()) {
            fetch.outcome = ZoneFetch::Outcome::kUnchanged;
            return fetch;
        }
        // A 416 removes the part and its meta, then starts over, using up one attempt.
        if (page.opened && page.status == 416 && attempt < m_policy.maxRetries) {
            // The part is not a beginning of the file the service holds now.
            fs::remove(part, ec);
            fs::remove(partMeta, ec);
            continue;
        }
        const bool whole =
            page.opened && !page.readFailed && (page.status == 200 || page.status == 206);
        if (whole && closed && !openFailed) {
            // An empty body wrote nothing; an empty part is created so that the rename has a file.
            if (out == nullptr) {
                // An empty answer: nothing was written, not even an empty file.
                std::ofstream(part, std::ios::binary | std::ios::app);
            }
            fs::rename(part, target, ec);
            if (ec) {
                fetch.error = "cannot write " + target;
                return fetch;
            }
            // The finished download's validators go to the TLD's meta for the next conditional
            // request; the part's meta is no longer needed.
            std::ofstream(meta, std::ios::binary | std::ios::trunc)
                << DownloadValidators::Of(page).Text();
            fs::remove(partMeta, ec);
            // The last two files of the TLD are kept.
            const std::vector<std::string> now = KeptZoneFiles(tld, FileNamesIn(folder));
            // Keeps the last two names KeptZoneFiles returns: with four, the first two are
            // removed.
            for (std::size_t i = 0; i + 2 < now.size(); ++i) {
                fs::remove(folder + "/" + now[i], ec);
            }
            fetch.outcome = ZoneFetch::Outcome::kDownloaded;
            fetch.path = target;
            return fetch;
        }
        if (openFailed || !closed) {
            fetch.error = "cannot write " + part;
            return fetch;
        }
        // A broken read is retried even if WorthRetrying says no, since the next attempt resumes
        // from the part's size.
        const bool resumable = page.opened && page.readFailed;
        if ((resumable || WorthRetrying(page)) && attempt < m_policy.maxRetries) {
            if (!SleepFor(BackoffDelay(attempt + 1, m_policy.backoffBase, m_policy.backoffCap),
                          m_stop)) {
                fetch.outcome = ZoneFetch::Outcome::kStopped;
                fetch.error = "stopped";
                return fetch;
            }
            continue;
        }
        fetch.error = "the zone file of ." + tld + " could not be downloaded (" + Why(page) + ")";
        return fetch;
    }
}

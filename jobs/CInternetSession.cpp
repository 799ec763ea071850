#include "jobs/CInternetSession.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <string_view>

#include "base/PlainText.h"
#include "jobs/AddressRules.h"
#include "jobs/AnswerBody.h"
#include "jobs/ProxyRules.h"
#include "jobs/RateLimiter.h"
#include "jobs/TransferLimits.h"

namespace {

constexpr std::size_t kMaxErrorText = 255;
constexpr long kMaxRedirects = 10;
// Longest wait inside one transfer before the stop flag is looked at again.
constexpr int kStopPollMs = 50;

// The one place where libcurl's failures become the error numbers the rest of the program
// classifies sites by.
int MapCurlError(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kErrNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return kErrCannotConnect;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return kErrConnectionReset;
        default:
            return kErrOther;
    }
}

// "HTTP/1.1 200 OK" -> 200; 0 when the line holds no three-digit code.
int ParseStatus(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) {
        return 0;
    }
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return 0;
        }
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

}  // namespace

void InitInternet() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CInternetSession::Impl {
    using Body = AnswerBody::Mode;
    enum class Abort { kNone, kStop, kStall, kDeadline, kRefused };

    SessionOptions options;
    TransferLimits limits;
    CURLM* multi = nullptr;  // owns the connection cache the session's pages share
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // State of the transfer in progress.
    PageResult* result = nullptr;
    AnswerBody answer;
    bool answerBegun = false;  // the status line of the answer being delivered has arrived
    std::string requestUrl;    // the address of the answer being delivered
    bool proxied = false;      // a proxy resolves the host of requestUrl
    std::string refusedHost;   // set: an address the session may not reach was asked for
    Abort abortReason = Abort::kNone;

    explicit Impl(const SessionOptions& o)
        : options(o), limits(o.stallTimeoutMs, o.totalTimeoutMs) {}
    ~Impl() { Release(); }

    void Release() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
    }

    // Whether the transfer in progress must end now: the stop flag is set, a refused address
    // was asked for, or a time limit has passed.
    Abort CheckAbort() const {
        if (options.stopFlag != nullptr && options.stopFlag->load(std::memory_order_relaxed) != 0) {
            return Abort::kStop;
        }
        if (!refusedHost.empty()) {
            return Abort::kRefused;
        }
        switch (limits.Check(answer.mode() == Body::kSink)) {
            case TransferLimits::Over::kDeadline:
                return Abort::kDeadline;
            case TransferLimits::Over::kStall:
                return Abort::kStall;
            case TransferLimits::Over::kNone:
                break;
        }
        return Abort::kNone;
    }

    bool EnsureHandles() {
        if (easy != nullptr) {
            return true;
        }
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (multi == nullptr || easy == nullptr) {
            Release();
            return false;
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, options.agent.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // A proxy's answer to CONNECT is not the page's answer.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (options.connectTimeoutMs > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        }
        // Send and receive time-outs: the transfer fails once it has moved less than one byte a
        // second for that long. libcurl measures the speed over a window of several seconds,
        // so after a burst of data it notices a stall only seconds late; CheckAbort holds the
        // exact limit, and this stays as the library's own guard.
        const long stallSeconds = static_cast<long>((limits.StallLimit().count() + 999) / 1000);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stallSeconds);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Impl::OnConnected);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Impl::OnOpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        // No proxy option is set: libcurl takes http_proxy, https_proxy and no_proxy from the
        // environment, as a system-configured client should.
        return true;
    }

    // Every new connection: an address the session may not reach is refused before a socket
    // exists. Through a proxy the address is the proxy's, which the user chose.
    static curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
        auto* self = static_cast<Impl*>(user);
        if (!self->options.allowPrivateAddresses && !self->proxied &&
            IsInternalSocketAddress(&address->addr)) {
            self->refusedHost = UrlHost(self->requestUrl);
            if (self->refusedHost.empty()) {
                self->refusedHost = "?";
            }
            return CURL_SOCKET_BAD;
        }
        return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // Whether a request for `url` may go out: an address literal of the user's own machine or
    // network never does (unless allowed); a name is judged when it is resolved.
    bool MayRequest(const std::string& url) {
        const std::string host = UrlHost(url);
        proxied = ProxyApplies(url, host);
        if (!options.allowPrivateAddresses && IsInternalAddress(host)) {
            refusedHost = host;
            return false;
        }
        return true;
    }

    // Called once the connection (with its TLS handshake) is made or reused, before the
    // request is sent: from here on the stall limit applies instead of the connect time-out.
    static int OnConnected(void* user, char*, char*, int, int) {
        static_cast<Impl*>(user)->limits.Connected();
        return CURL_PREREQFUNC_OK;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::size_t length = size * count;
        self->limits.Moved();
        self->Header(std::string_view(data, length));
        // A redirect to an address the session may not reach is not followed.
        return self->refusedHost.empty() ? length : 0;
    }

    void Header(std::string_view line) {
        if (StartsWithNoCase(line, "HTTP/")) {
            // A new answer: an interim one (1xx) or a redirect that is followed is replaced by
            // the next, so only the last answer's status and Location remain.
            answerBegun = true;
            result->status = ParseStatus(line);
            result->location.clear();
            result->etag.clear();
            result->lastModified.clear();
        } else if (StartsWithNoCase(line, "Location:")) {
            result->location = std::string(TrimBlanks(line.substr(9)));
        } else if (StartsWithNoCase(line, "ETag:")) {
            result->etag = std::string(TrimBlanks(line.substr(5)));
        } else if (StartsWithNoCase(line, "Last-Modified:")) {
            result->lastModified = std::string(TrimBlanks(line.substr(14)));
        } else if (TrimBlanks(line).empty() && answerBegun) {
            const int status = result->status;
            const bool followed = options.followRedirects && status >= 300 && status < 400 &&
                                  !result->location.empty();
            if (followed) {
                // The redirect is followed only to an address the session may reach; the
                // refusal ends the transfer at the next look at it.
                const std::string next = ResolveUrl(requestUrl, result->location);
                if (!next.empty()) {
                    requestUrl = next;
                    MayRequest(requestUrl);
                }
            }
            if (status < 200 || followed) {
                answerBegun = false;
                if (followed) {
                    limits.Reconnecting();
                }
            }
        }
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        self->limits.Moved();
        // A short count ends the transfer; LimitReached marks that end as a normal one.
        return self->answer.Take(data, size * count);
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto* self = static_cast<Impl*>(user);
        self->limits.Progress(down, up);
        self->abortReason = self->CheckAbort();
        return self->abortReason == Abort::kNone ? 0 : 1;
    }

    // Runs one request on the session's handle; the method, URL and headers are set already.
    void Perform(PageResult& page) {
        result = &page;
        answer.Begin(page);
        answerBegun = false;
        limits.Begin();
        abortReason = Abort::kNone;
        errorBuffer[0] = '\0';

        CURLcode code = CURLE_OK;
        curl_multi_add_handle(multi, easy);
        bool done = false;
        while (!done) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    code = message->data.result;
                    done = true;
                }
            }
            if (done) {
                break;
            }
            // libcurl does not call back in every phase (resolving, connecting); removing the
            // handle abandons the transfer and closes its connection.
            abortReason = CheckAbort();
            if (abortReason != Abort::kNone) {
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, kStopPollMs, nullptr) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
        }
        curl_multi_remove_handle(multi, easy);
        result = nullptr;
        answer.End();

        if (!refusedHost.empty() && abortReason != Abort::kStop) {
            Refuse(page);
            return;
        }
        if (abortReason == Abort::kStop) {
            page.stopped = true;
            Settle(page, answerBegun);
            return;
        }
        // Once the line or byte limit is reached the page is complete, whatever the refused
        // rest of the transfer did.
        if (answer.LimitReached() || (abortReason == Abort::kNone && code == CURLE_OK)) {
            Settle(page, answerBegun);
            return;
        }
        std::string error;
        if (answer.SinkFailed()) {
            error = "the downloaded data could not be written";
        } else if (abortReason == Abort::kStall) {
            code = CURLE_OPERATION_TIMEDOUT;
            error = "Operation timed out: nothing received for " +
                    std::to_string(limits.StallLimit().count()) + " ms";
        } else if (abortReason == Abort::kDeadline) {
            code = CURLE_OPERATION_TIMEDOUT;
            error = "Operation timed out: the transfer took longer than " +
                    std::to_string(limits.TotalLimit().count()) + " ms";
        } else {
            error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
        }
        if (error.size() > kMaxErrorText) {
            error.resize(kMaxErrorText);
        }
        page.error = std::move(error);
        const bool opened = answerBegun && code != CURLE_TOO_MANY_REDIRECTS;
        Settle(page, opened);
        if (opened) {
            page.readFailed = true;
        } else {
            page.errorCode = MapCurlError(code);
        }
    }

    // A request for an address the session may not reach: not opened, and nothing was sent
    // there.
    void Refuse(PageResult& page) {
        Settle(page, false);
        page.refused = true;
        page.errorCode = kErrOther;
        page.text.clear();
        page.error = "Refused: " + refusedHost +
                     " is a loopback, private or link-local address (AllowPrivateAddresses in "
                     "services.ini)";
        if (page.error.size() > kMaxErrorText) {
            page.error.resize(kMaxErrorText);
        }
    }

    // A page that was not opened keeps no status or Location of a redirect on the way.
    static void Settle(PageResult& page, bool opened) {
        page.opened = opened;
        if (!opened) {
            page.status = 0;
            page.location.clear();
        }
    }

    // A 429 or 503 answer with Retry-After: no thread sends to the host until it has passed.
    void NoteRetryAfter(PageResult& page, const std::string& host) {
        if (!page.opened || (page.status != 429 && page.status != 503)) {
            return;
        }
        curl_off_t after = 0;
        if (curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &after) == CURLE_OK && after > 0) {
            page.retryAfterSeconds = static_cast<long>(after);
            RateLimiter::Shared().Defer(host, std::chrono::seconds(after));
        }
    }

    PageResult Request(const std::string& url, const std::string* postBody,
                       const std::vector<std::string>& headers, Body bodyMode, std::size_t limit,
                       const AnswerBody::Sink* sink = nullptr) {
        PageResult page;
        if (!EnsureHandles()) {
            page.errorCode = kErrOther;
            page.error = "the HTTP client could not be set up";
            return page;
        }
        answer.Configure(bodyMode, limit, sink);

        curl_slist* list = nullptr;
        bool hasExpect = false;
        bool hasType = false;
        for (const std::string& header : headers) {
            list = curl_slist_append(list, header.c_str());
            hasExpect = hasExpect || StartsWithNoCase(header, "Expect:");
            hasType = hasType || StartsWithNoCase(header, "Content-Type:");
        }
        if (postBody != nullptr) {
            if (!hasType) {
                list = curl_slist_append(list, "Content-Type: application/x-www-form-urlencoded");
            }
            if (!hasExpect) {
                // The form goes out with the request, never after a "100 Continue".
                list = curl_slist_append(list, "Expect:");
            }
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(postBody->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody->data());
        } else {
            // Setting the body pointer makes a POST, so clear it before switching back to GET.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());

        refusedHost.clear();
        requestUrl = url;
        if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
            // An engine row of a received database may name any scheme: only web pages are
            // fetched.
            Settle(page, false);
            page.refused = true;
            page.errorCode = kErrOther;
            page.error = "Refused: only http and https addresses are fetched";
        } else if (!MayRequest(url)) {
            Refuse(page);
        } else {
            const std::string host = RateLimiter::HostKey(url);
            switch (RateLimiter::Shared().Acquire(host, options.stopFlag)) {
                case RateLimiter::Wait::kGo:
                    Perform(page);
                    NoteRetryAfter(page, host);
                    break;
                case RateLimiter::Wait::kStopped:
                    page.stopped = true;
                    break;
                case RateLimiter::Wait::kTooLong:
                    page.errorCode = kErrOther;
                    page.error = "the server asked for a pause (Retry-After) that has not ended";
                    break;
            }
        }

        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
        if (postBody != nullptr) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
        }
        curl_slist_free_all(list);
        return page;
    }
};

CInternetSession::CInternetSession(const SessionOptions& options)
    : impl_(std::make_unique<Impl>(options)) {
    InitInternet();
}

CInternetSession::~CInternetSession() = default;

PageResult CInternetSession::ReadPage(const std::string& url) {
    return impl_->Request(url, nullptr, {}, Impl::Body::kLines, kMaxPageBytes);
}

PageResult CInternetSession::Post(const std::string& url, const std::string& body,
                                  const std::vector<std::string>& headers, std::size_t maxBytes) {
    return impl_->Request(url, &body, headers, Impl::Body::kRaw, maxBytes);
}

PageResult CInternetSession::GetRaw(const std::string& url, const std::vector<std::string>& headers,
                                    std::size_t maxBytes) {
    return impl_->Request(url, nullptr, headers, Impl::Body::kRaw, maxBytes);
}

PageResult CInternetSession::Download(
    const std::string& url, const std::vector<std::string>& headers,
    const std::function<bool(int status, std::string_view data)>& sink) {
    return impl_->Request(url, nullptr, headers, Impl::Body::kSink, 64u << 10, &sink);
}

void CInternetSession::Close() {
    impl_->Release();
}

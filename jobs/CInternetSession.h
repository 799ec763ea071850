#pragma once
// One HTTP session of a job: a long-lived libcurl handle (connections are reused between the
// pages of a session) that fetches a page as text lines joined without line breaks. Every
// request waits for its host's turn at the shared rate limiter, and a 429 or 503 answer with
// Retry-After closes the host to every thread for that long.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// WinINet-style error numbers the rest of the program classifies failures by.
inline constexpr int kErrNameNotResolved = 12007;
inline constexpr int kErrCannotConnect = 12029;
inline constexpr int kErrConnectionReset = 12031;
inline constexpr int kErrOther = 1;  // any other failure: the page cannot be opened

struct SessionOptions {
    long connectTimeoutMs = 0;  // 0: libcurl's default
    long stallTimeoutMs = 0;    // send and receive: once connected, the transfer fails when
                                // nothing has moved for this long; 0: a default of 60 s
    long totalTimeoutMs = 0;    // the whole transfer, redirects included, ends after this long;
                                // 0: a default of 300 s. A Download goes on past
                                // it while it averages 64 KiB/s from its start.
    bool followRedirects = true;
    // Loopback, private and link-local addresses (jobs/AddressRules.h) may be reached. Off, an
    // address literal is refused always, and a name once it resolves to such an address, unless
    // a proxy from the environment resolves it.
    bool allowPrivateAddresses = false;
    std::string agent = "Kestrova";
    const std::atomic<int>* stopFlag = nullptr;  // a set flag aborts a transfer in flight
};

struct PageResult {
    bool opened = false;      // an answer arrived (a status line); false: the page was not fetched
    int status = 0;           // HTTP status code when opened
    std::string location;     // the Location header of a redirect answer (not followed)
    std::string text;         // at most 10000 lines, each without CR and LF, joined
    int errorCode = 0;        // when not opened: kErrNameNotResolved, kErrCannotConnect, ...
    bool readFailed = false;  // the answer broke off while it was read (text holds what came)
    bool stopped = false;     // the stop flag aborted the transfer
    bool refused = false;     // the address (or a redirect's) is one the session may not reach
    std::string error;        // the error text of a failed open or read, at most 255 bytes
    long retryAfterSeconds = -1;  // a 429 or 503 answer's Retry-After (seconds or a date), or -1
    std::string etag;             // the answer's ETag and Last-Modified (conditional GETs)
    std::string lastModified;
    bool skipped = false;  // not sent: the host could not be resolved earlier in the batch
};

class CInternetSession {
  public:
    explicit CInternetSession(const SessionOptions& options);
    ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // GET a page (http or https). Reading stops after 10000 lines, or 8 MiB of text.
    PageResult ReadPage(const std::string& url);

    // POST a form body (application/x-www-form-urlencoded, unless the header lines name
    // another Content-Type) with extra header lines ("Name: value"); the answer is returned whole
    // (raw bytes, line breaks kept), up to `maxBytes`.
    PageResult Post(const std::string& url, const std::string& body,
                    const std::vector<std::string>& headers, std::size_t maxBytes = 16 << 20);
    // GET with extra header lines; the answer whole, like Post.
    PageResult GetRaw(const std::string& url, const std::vector<std::string>& headers,
                      std::size_t maxBytes = 16 << 20);

    // GET with extra header lines whose body, when the answer is 200 or 206, goes to `sink`
    // as it arrives (a false return ends the transfer as a failed read) instead of into the
    // result; the body of any other answer is kept in the result's text, up to 64 KiB. For
    // files of any size.
    PageResult Download(const std::string& url, const std::vector<std::string>& headers,
                        const std::function<bool(int status, std::string_view data)>& sink);

    void Close();

    static constexpr int kMaxLines = 10000;
    static constexpr std::size_t kMaxPageBytes = 8u << 20;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Must run once before any thread starts a session.
void InitInternet();

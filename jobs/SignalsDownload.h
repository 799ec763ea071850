#pragma once
// Fetches a published list file (web graph ranks, Tranco, Majestic Million) into a partial
// file beside the store: a conditional GET against the copy imported last (ETag,
// Last-Modified), a resumed transfer where an earlier one stopped and the server takes
// ranges, progress, and Stop. The import reads the file once it is complete. The transfer
// waits for the host's turn at the shared rate limiter, and a 429 or 503 with Retry-After
// holds every request to the host for that long before the transfer is tried again. Like every
// request of the program it keeps to a whole-transfer deadline and to the user's own network.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct SignalsDownloadRequest {
    std::string url;
    std::string partPath;          // where the bytes go; kept after a stop or a failure, to resume
    std::string etag;              // of the last import from this URL ("" when none)
    std::time_t lastModified = 0;  // of the last import (0 when none)
    long connectTimeoutMs = 30000;
    long stallSeconds = 60;  // a transfer slower than 1 byte/s for this long fails
    // The whole transfer, redirects included, ends after this long unless it has averaged
    // 64 KiB/s from its start (a large file on a fair line goes on, a trickle does not); 0
    // stands for the default of 300 s.
    long totalTimeoutMs = 300000;
    // Loopback, private and link-local addresses may be reached (AllowPrivateAddresses of
    // services.ini). Off, an address literal is refused, a redirect to one too, and a name once
    // it resolves to one, unless a proxy from the environment resolves it.
    bool allowPrivateAddresses = false;
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;  // false stops
    int maxTries = 3;              // transfers, with the waits a Retry-After asks for between
    long longestRetryAfter = 600;  // seconds; a longer pause is not waited for
};

struct SignalsDownloadResult {
    enum class Outcome { Complete, NotModified, Stopped, Failed };
    Outcome outcome = Outcome::Failed;
    long status = 0;
    std::string etag;
    std::time_t lastModified = 0;
    bool resumed = false;  // the transfer went on from bytes already in the partial file
    std::string error;
};

SignalsDownloadResult DownloadSignalsFile(const SignalsDownloadRequest& request);

#pragma once
// Brings a published list into the signals store from a file or a URL. A URL is fetched into
// a partial file in the store's folder first (a conditional GET against the last import from
// the same URL; a stopped transfer resumes from its bytes next time), then imported.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "db/SignalsStore.h"

struct ServicesConfig;

struct SignalsUpdateRequest {
    // A file path, or an http:// or https:// URL; empty: the web graph's newest release, read
    // from `webGraphInfoUrl`, its ranks file (`kind` cc-domain, the default, or cc-host) under
    // `webGraphDataUrl`.
    std::string source;
    std::string webGraphInfoUrl;
    std::string webGraphDataUrl;
    // The list of releases may be on a loopback, private or link-local address (services.ini
    // AllowPrivateAddresses).
    bool allowPrivateAddresses = false;
    std::optional<SignalKind> kind;  // empty: told by the name or the first line
    // Called with a phase ("download", "import"), bytes done and the total (0 when unknown);
    // false stops.
    std::function<bool(const char* phase, std::uint64_t done, std::uint64_t total)> progress;
};

struct SignalsUpdateResult {
    bool ok = false;
    bool notModified = false;  // the server says the last import is current: nothing changed
    bool stopped = false;
    SignalImportRecord record;
    std::string release;  // the web graph release taken when no source was given
    std::string error;
};

// A request for `source` (empty: the newest web graph release) with the addresses and the
// private-address setting of services.ini; no progress callback.
SignalsUpdateRequest MakeSignalsRequest(const ServicesConfig& services, std::string source,
                                        std::optional<SignalKind> kind);

bool IsSignalsUrl(const std::string& source);
SignalsUpdateResult UpdateSignals(SignalsStore& store, const SignalsUpdateRequest& given);

/*
 * Sends one SOAP envelope per call to the backorder endpoint with libcurl and turns the outcome
 * into a BackorderResult code. The two public calls build their envelopes and share Call, which
 * checks the stop flag and where the credentials may go, sets up a fresh easy handle, and reads a
 * 2xx answer through ReadBackorderAnswer. During curl_easy_perform one Exchange record is shared
 * by three callbacks: OnWrite collects the body under a size bound, OnConnected marks when the
 * connection is up, and OnProgress ends the transfer on a stop request or a stall. Afterwards the
 * flags they left decide the code before libcurl's own result does.
 */
#include "jobs/BackorderClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "jobs/AddressRules.h"
#include "jobs/CInternetSession.h"

namespace {

// A whole exchange may last this many connection time-outs: a service that sends its answer a
// byte at a time cannot hold a batch for longer.
constexpr long kExchangeFactor = 6;

// The transfer of one call: the answer as it arrives, and the watch on a stalled exchange.
struct Exchange {
    using Clock = std::chrono::steady_clock;

    std::string body;
    bool tooLarge = false;
    std::chrono::milliseconds stallLimit{0};
    bool connected = false;  // from here on the stall limit applies instead of the connect one
    Clock::time_point lastActivity;
    // Byte counts from the previous OnProgress report; any change between two reports counts as
    // activity.
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    const std::atomic<int>* stop = nullptr;
    bool stopped = false;
};

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    // Returning fewer bytes than offered makes libcurl abort with a write error; tooLarge lets
    // Call report the size bound instead of a failed connection.
    if (exchange->body.size() + length > BackorderClient::kMaxAnswerBytes) {
        exchange->tooLarge = true;
        return 0;  // ends the transfer
    }
    exchange->body.append(data, length);
    return length;
}

int OnConnected(void* user, char*, char*, int, int) {
    auto* exchange = static_cast<Exchange*>(user);
    // Runs once the connection is made, just before the request goes out; until then the connect
    // time-out governs and OnProgress counts no stall.
    exchange->connected = true;
    exchange->lastActivity = Exchange::Clock::now();
    return CURL_PREREQFUNC_OK;
}

// Send and receive time-outs: the exchange ends once nothing has moved for the stall limit.
// (libcurl's own low-speed limit averages over several seconds and would notice it late.)
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* exchange = static_cast<Exchange*>(user);
    if (exchange->stop != nullptr && exchange->stop->load() != 0) {
        exchange->stopped = true;
        return 1;
    }
    const auto now = Exchange::Clock::now();
    // Any change in the upload or download count resets the stall clock, so a slow but moving
    // exchange goes on until the overall time-out.
    if (down != exchange->lastDown || up != exchange->lastUp) {
        exchange->lastDown = down;
        exchange->lastUp = up;
        exchange->lastActivity = now;
        return 0;
    }
    // A nonzero return aborts the transfer; with stopped left false, Call reports it as
    // kBackorderNoConnection. Example: with a 10 s stall limit the exchange ends 10 s after its
    // last moved byte.
    return exchange->connected && now - exchange->lastActivity >= exchange->stallLimit ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

BackorderClient::BackorderClient(const ServicesConfig& services, int timeoutSeconds)
    : m_strEndpoint(BackorderEndpoint(services.BackorderUrl)),
      m_strLogin(services.BackorderLogin),
      m_strPassword(services.BackorderPassword),
      m_nTimeout(timeoutSeconds) {
    InitInternet();
}

int BackorderClient::GetInfoForName(std::string_view name, std::vector<BackorderInfo>& out,
                                    const std::atomic<int>* stop) const {
    const std::string envelope = BuildBackorderEnvelope("getInfoForName", {std::string(name)},
                                                        false, m_strLogin, m_strPassword);
    return Call("getInfoForName", envelope, out, stop);
}

int BackorderClient::GetInfoForNames(const std::vector<std::string>& names,
                                     std::vector<BackorderInfo>& out,
                                     const std::atomic<int>* stop) const {
    const std::string envelope =
        BuildBackorderEnvelope("getInfoForNames", names, true, m_strLogin, m_strPassword);
    return Call("getInfoForNames", envelope, out, stop);
}

bool BackorderClient::CredentialsMayGo(std::string_view endpoint, bool hasCredentials) {
    const std::string host = UrlHost(std::string(endpoint));
    // An address with no host may only be used without credentials.
    if (host.empty()) {
        return !hasCredentials;
    }
    // The scheme is the text before the first colon, lowercased by setting bit 0x20, so "HTTPS"
    // compares equal to "https"; an address with no colon has an empty scheme.
    const std::size_t colon = endpoint.find(':');
    std::string scheme(endpoint.substr(0, colon == std::string_view::npos ? 0 : colon));
    for (char& c : scheme) {
        c = static_cast<char>(c | 0x20);
    }
    if (!hasCredentials || scheme == "https") {
        return true;
    }
    const bool loopback = host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
    return loopback && IsAddressLiteral(host == "localhost" ? "127.0.0.1" : host);
}

int BackorderClient::Call(std::string_view operation, const std::string& envelope,
                          std::vector<BackorderInfo>& out, const std::atomic<int>* stop) const {
    // Emptied first so that every early return leaves out empty.
    out.clear();
    if (stop != nullptr && stop->load() != 0) {
        return kBackorderStopped;
    }
    if (!CredentialsMayGo(m_strEndpoint, !m_strLogin.empty() || !m_strPassword.empty())) {
        return kBackorderInsecure;
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        return kBackorderNoConnection;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    // The empty "Expect:" header keeps libcurl from sending Expect: 100-continue and waiting
    // before it posts the body.
    for (const char* line :
         {"SOAPAction: \"\"", "Content-Type: text/xml; charset=utf-8", "Expect:"}) {
        curl_slist* grown = curl_slist_append(headers.get(), line);
        if (grown == nullptr) {
            return kBackorderNoConnection;
        }
        // curl_slist_append extends the same list and returns its head, so the old owner is
        // released before reset; otherwise reset would free the list that grown still points into.
        headers.release();
        headers.reset(grown);
    }
    // At least one second, since libcurl reads a zero overall time-out as no limit; the setting is
    // read once so the whole call uses one value. Example: 10 gives a 10 s connect limit, a 10 s
    // stall limit and 60 s for the whole exchange.
    const long timeoutSeconds = std::max(1, m_nTimeout.load());
    Exchange exchange;
    exchange.stop = stop;
    exchange.stallLimit = std::chrono::seconds(timeoutSeconds);
    CURL* h = easy.get();
    // NOSIGNAL keeps libcurl from using signals for its time-outs, which matters when calls run on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, m_strEndpoint.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kAgent.data());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // POSTFIELDS points into envelope without copying it; envelope lives until Call returns, past
    // the perform.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl verifies by default; said here so that no later change of defaults goes unseen.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutSeconds * 1000);
    // libcurl's own low-speed check stays as a backstop behind the quicker stall check in
    // OnProgress.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutSeconds * 1000 * kExchangeFactor);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &exchange);
    // The progress callback runs only with NOPROGRESS off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // No proxy option: libcurl takes https_proxy, http_proxy and no_proxy from the environment.

    const CURLcode code = curl_easy_perform(h);
    // The callbacks' flags are checked before the CURLcode, since an abort from OnWrite or
    // OnProgress shows up there only as a generic write or callback error.
    if (exchange.stopped) {
        return kBackorderStopped;
    }
    if (exchange.tooLarge) {
        return kBackorderTooLarge;
    }
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        return kBackorderCertificate;
    }
    if (code != CURLE_OK) {
        return kBackorderNoConnection;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A SOAP fault comes with status 500, so it is reported as a fault without reading the body;
    // any other status outside 2xx is a plain HTTP error.
    if (status == 500) {
        return kBackorderFault;
    }
    if (status < 200 || status > 299) {
        return kBackorderHttpError;
    }
    const int result = ReadBackorderAnswer(operation, exchange.body, out);
    // A failed read may not leave partial items behind in out.
    if (result != kBackorderOk) {
        out.clear();
    }
    return result;
}

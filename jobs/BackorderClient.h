#pragma once
// The client of the backorder service: SOAP 1.1 RPC/encoded calls posted over HTTP(S) with
// libcurl, the answer read with pugixml (jobs/BackorderSoap.h).
//
// The address is BackorderUrl of services.ini, the service's full HTTPS address, used as it
// stands (an address without a path gets "/services/BackorderInfoService", see
// BackorderEndpoint). The partner credentials are BackorderLogin and BackorderPassword of the
// same file; nothing is compiled in, and they never go out over plain http except to this
// machine. The service's certificate is always verified, redirects
// are not followed (the credentials go to the address configured and nowhere else), an answer
// is read up to kMaxAnswerBytes, and one that declares a document type is refused.
//
// One client is shared by every job of the document. Each call runs on a transfer of its own,
// so calls from several threads at once need no lock.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/BackorderSoap.h"
#include "jobs/ServicesConfig.h"

class BackorderClient {
  public:
    static constexpr std::size_t kMaxAnswerBytes = 4u << 20;

    // `timeoutSeconds`: the connection time-out setting; it bounds the connect, a stall of the
    // transfer, and (six times over) the whole exchange.
    BackorderClient(const ServicesConfig& services, int timeoutSeconds);

    // getInfoForName for one name. 0 on success (the answer items in `out`), else one of the
    // other BackorderResult codes (`out` empty). A set `stop` flag ends the call at once, also
    // in the middle of its transfer (kBackorderStopped).
    int GetInfoForName(std::string_view name, std::vector<BackorderInfo>& out,
                       const std::atomic<int>* stop = nullptr) const;
    // getInfoForNames for several names, as a SOAP-encoded string array.
    int GetInfoForNames(const std::vector<std::string>& names, std::vector<BackorderInfo>& out,
                        const std::atomic<int>* stop = nullptr) const;

    // Whether the credentials may go to `endpoint`: over https, or over http to this machine
    // only (a service without credentials may use any address).
    static bool CredentialsMayGo(std::string_view endpoint, bool hasCredentials);

    // The time-out setting may change while the document stays open.
    void SetTimeout(int seconds) { m_nTimeout.store(seconds); }
    const std::string& Endpoint() const { return m_strEndpoint; }

    // The agent name the service's partners identify themselves with.
    static constexpr std::string_view kAgent = "VCSoapClient";

  private:
    int Call(std::string_view operation, const std::string& envelope,
             std::vector<BackorderInfo>& out, const std::atomic<int>* stop) const;

    std::string m_strEndpoint;
    std::string m_strLogin;
    std::string m_strPassword;
    std::atomic<int> m_nTimeout;
};

#pragma once
// The client of ICANN's zone-file service: authenticates with the user's account (a JSON
// request that returns a bearer token, kept owner-only in a file and re-used for 24 hours; an
// answer 401 to a kept token authenticates once more), lists the zone links the account is
// approved for, and downloads a zone at most once a day into a folder that keeps the last two
// files of each TLD: conditionally (ETag, Last-Modified), and resumed with a Range request
// where a download broke off. Every request goes through the shared rate limiter; 429 and 503
// answers are retried after their Retry-After. The password and the token never appear in an
// error text.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "jobs/CInternetSession.h"
#include "jobs/PoliteFetch.h"

struct CzdsSettings {
    std::string user;
    std::string password;
    std::string authUrl;    // the authentication endpoint
    std::string apiUrl;     // the service's base: links at <apiUrl>/czds/downloads/links
    std::string tokenPath;  // where the token is kept
};

struct ZoneFetch {
    enum class Outcome {
        kDownloaded,    // a new file: `path`
        kUnchanged,     // the service answered 304: nothing new since the kept file
        kAlreadyToday,  // the newest kept file is of today: not asked again
        kFailed,        // `error` says why (a part file may be kept for resuming)
        kStopped,
    };
    Outcome outcome = Outcome::kFailed;
    std::string path;  // the newest kept file of the TLD after the fetch (empty: none)
    std::string error;
};

class CzdsClient {
  public:
    CzdsClient(CInternetSession& session, CzdsSettings settings, const std::atomic<int>* stop,
               RetryPolicy policy = {});

    // The zone links the account may download; nullopt with Error() when they cannot be read.
    std::optional<std::vector<std::string>> ZoneLinks();
    // Downloads the zone of `link` (TLD `tld`) into `folder` as "<tld>-<today>.zone.gz",
    // unless a file of `today` is kept already, and removes all but the two newest files of
    // the TLD.
    ZoneFetch FetchZone(const std::string& link, const std::string& tld, const std::string& folder,
                        const std::string& today);

    const std::string& Error() const { return m_error; }
    // The service refused a sign-in: every further request would ask again in vain.
    bool SignInFailed() const { return m_signInFailed; }

  private:
    // A token to send: the kept one while fresh, else a new one (`renew`: a new one in any
    // case). False with m_error when none could be had.
    bool EnsureToken(bool renew);
    bool Authenticate();
    // One request with the bearer token, repeated after 429/503 (Retry-After) and failures as
    // the policy allows, and once with a new token after a 401. `download` sends the body of
    // 200/206 to the sink.
    PageResult Send(const std::string& url, std::vector<std::string> headers,
                    const std::function<bool(int, std::string_view)>* download);

    CInternetSession& m_session;
    CzdsSettings m_settings;
    const std::atomic<int>* m_stop;
    RetryPolicy m_policy;
    std::string m_token;
    std::string m_error;
    bool m_signInFailed = false;
};

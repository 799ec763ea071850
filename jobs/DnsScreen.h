#pragma once
// The DNS screen of the registry check: an NS query for each registrable domain, many in flight
// at once (c-ares), each answer turned into a verdict. A delegated name is registered whatever
// its registry says; NXDOMAIN is one of the two sources that must agree before a name is called
// available; a failure says nothing.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "jobs/RdapAnswer.h"

struct DnsScreenOptions {
    std::string servers;   // "ip[:port]" comma-separated; empty: the system's resolver
    int timeoutMs = 2000;  // per try
    int tries = 2;
    int maxInFlight = 256;
};

class DnsScreen {
  public:
    explicit DnsScreen(const DnsScreenOptions& options);
    ~DnsScreen();
    DnsScreen(const DnsScreen&) = delete;
    DnsScreen& operator=(const DnsScreen&) = delete;

    // False when the resolver could not be set up (a bad server list); Error() says why.
    bool Ready() const;
    const std::string& Error() const;

    // The verdict for each name, in order. A set `stop` cancels the queries in flight; the
    // names not answered by then are kFailed.
    std::vector<DnsVerdict> Screen(const std::vector<std::string>& names,
                                   const std::atomic<int>* stop);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

#pragma once
// Where the registry check's bootstrap comes from: the copies in the install folder (laid out
// from the shipped data the first time), a file that services.ini names instead, the extra
// servers of services.ini; and the refresh of the bootstrap file from IANA by a conditional GET.

#include <atomic>
#include <memory>
#include <string>

#include "jobs/RdapBootstrap.h"

struct RdapSources {
    std::string folder;                  // the install folder's "rdap" folder
    std::string bootstrap;               // RdapBootstrap= of services.ini: a URL or a file path
    std::string servers;                 // RdapServers= of services.ini
    bool allowPrivateAddresses = false;  // AllowPrivateAddresses= of services.ini
};

struct ServicesConfig;

// The sources services.ini names, with the install folder's "rdap" folder.
RdapSources RdapSourcesOf(const ServicesConfig& services);

// The bootstrap file's path: the file RdapBootstrap= names when it is no http(s) URL, else
// folder + "/dns.json".
std::string BootstrapPath(const RdapSources& sources);

// Lays out folder/dns.json and folder/servers.txt from the shipped data where they are missing,
// then reads the bootstrap, the server table and the services.ini pairs, in that order (a later
// server for a label wins). Null, with the reason in `error`, when the bootstrap cannot be read.
std::shared_ptr<const RdapBootstrap> LoadRdapBootstrap(const RdapSources& sources,
                                                       std::string& error);

enum class RefreshResult { kUpdated, kUnchanged, kFailed };

// Fetches the bootstrap file from RdapBootstrap= (an http(s) URL) with If-None-Match and
// If-Modified-Since from the last refresh (kept in folder/dns.json.meta); a 200 whose body is a
// bootstrap file replaces folder/dns.json whole (written beside it, then renamed). `message`
// says what happened, for the log and the command line.
RefreshResult RefreshRdapBootstrap(const RdapSources& sources, int timeoutSeconds,
                                   const std::atomic<int>* stop, std::string& message);

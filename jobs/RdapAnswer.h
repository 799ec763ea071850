#pragma once
// What a registry's RDAP answer says about a domain: where it stands in its life, its dates and
// its registrar; and how that answer and the DNS screen together give the one status shown.

#include <string>
#include <string_view>

enum class RegistryStatus {
    kUnknown,
    kAvailable,
    kRegistered,
    kHold,
    kGrace,
    kRedemption,
    kPendingDelete,
};

// "available", "registered", "hold", "grace", "redemption", "pending delete", "unknown".
std::string_view RegistryStatusText(RegistryStatus status);
// The value RegAvailable takes: 1 available, 0 for every registered state, -1 (leave it as it
// is) for unknown.
int RegAvailableFor(RegistryStatus status);

struct RdapFacts {
    RegistryStatus status = RegistryStatus::kUnknown;
    std::string expires;    // "YYYY-MM-DD" (UTC) of the "expiration" event, or empty
    std::string created;    // the same for "registration"
    std::string registrar;  // vCard fn of the entity with role "registrar", else its handle
    std::string reason;     // for unknown: why (for the log)
};

// Classifies one answer of the server the bootstrap names: 404 is available, 200 with an RDAP
// domain object is registered or one of its lifecycle states; anything else (429, 5xx, HTML,
// an error object, JSON that is not a domain) is unknown.
RdapFacts ClassifyRdapAnswer(int httpStatus, std::string_view body);

// "YYYY-MM-DD" in UTC of an RFC 3339 date-time ("2019-08-30T12:00:00+00:00",
// "2028-09-14T04:00:00Z", fractions allowed); empty for anything else, a year of other than
// four digits included.
std::string RdapDateToUtcDay(std::string_view text);

// What the DNS screen found for a registrable domain.
enum class DnsVerdict {
    kNotAsked,   // the screen did not run (--no-dns)
    kDelegated,  // NS records answered
    kNoDomain,   // NXDOMAIN
    kNoAnswer,   // the name exists but holds no NS records
    kFailed,     // SERVFAIL, refused, a time-out: no evidence either way
};

// The status shown, from the DNS verdict and the RDAP classification: a 404 is "available"
// only when the screen did not run or answered NXDOMAIN; a 404 for a delegated name, or one the
// screen could not confirm, is unknown.
RegistryStatus CombineWithDns(RegistryStatus rdap, DnsVerdict dns);

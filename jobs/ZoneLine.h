#pragma once
// Pure rules over the lines of a zone file in the layout that gTLD registries publish (RFC 1035
// master-file records, one a line, fully qualified lower-case names, tab separated).

#include <string>
#include <string_view>

// The owner of the NS record on `line`, without its trailing dot; empty when the line holds
// no NS record (another type, a comment, a directive, a blank line). The TTL and the class
// may each be left out, as RFC 1035 allows.
std::string_view NsRecordOwner(std::string_view line);

// The registrable name that an NS owner in the zone of `tld` delegates, in lower case: the
// owner itself when it is one label below the TLD, the registrable domain by the public
// suffix list when it is deeper; empty for the TLD itself, for names outside the zone and
// for a public suffix. `tld` has no leading or trailing dot.
std::string RegistrableZoneName(std::string_view owner, std::string_view tld);

// True when `line` is a record of `tld`'s apex with type SOA: the line that opens the file.
// Used to learn the TLD from the file when the caller does not name it.
std::string_view SoaOwner(std::string_view line);

#pragma once
// Domain names as the registries know them: the registrable domain of whatever a user or a page
// wrote (a host, a URL, a name in capitals or in Unicode).

#include <optional>
#include <string>
#include <string_view>

// Lower case, IDN labels as A-labels (IDNA 2008 through libidn2), reduced to the registrable
// domain by the public suffix list: "http://WWW.Shop.Example.co.uk/x" gives "example.co.uk",
// "bücher.de" gives "xn--bcher-kva.de". Nothing for text that is no domain name at all, for a
// bare public suffix ("co.uk") or for a label that IDNA refuses.
std::optional<std::string> RegistrableDomain(std::string_view input);

// The host part of text that may be a URL: the scheme, user, port, path, query and a final
// dot go; nothing else changes.
std::string_view HostOf(std::string_view input);

// The last label of a domain ("uk" for "example.co.uk").
std::string_view TopLevelLabel(std::string_view domain);


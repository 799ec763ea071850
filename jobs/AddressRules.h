#pragma once
// Which network addresses a request from this program may reach. Pages found on the web (a
// redirect, a harvested host, an engine row of a received database) must not make the program
// talk to the user's own machine or network: loopback, private, link-local, carrier-grade NAT,
// multicast and the unspecified address are refused unless services.ini allows private
// addresses.

#include <string>
#include <string_view>

struct sockaddr;

// Whether `text` is an IPv4 or IPv6 address literal (IPv6 with or without its brackets).
bool IsAddressLiteral(std::string_view text);
// Whether the address literal `text` is one a page must not send the program to. A text that is
// no address literal is not such an address (a name is judged once it is resolved).
bool IsInternalAddress(std::string_view text);
// The same for an address libcurl is about to connect to; any family but IPv4 and IPv6 counts
// as internal.
bool IsInternalSocketAddress(const sockaddr* address);

// The host of an absolute URL as libcurl reads it (numeric IPv4 forms normalised, IPv6 without
// brackets); empty when the URL cannot be read.
std::string UrlHost(const std::string& url);
// `reference` (a redirect's Location) resolved against `base`; empty when it cannot be read.
std::string ResolveUrl(const std::string& base, const std::string& reference);

#pragma once
// The name under which a domain is looked up in the signals store: lower case, IDN as its
// A-label, no leading "www.", and for domain-level signals reduced to the registrable domain
// with the public suffix list ("www.shop.example.co.uk" -> "example.co.uk").

#include <string>
#include <string_view>

// Empty when the name cannot be a host name (an IDN that does not convert, no label).
std::string SignalHostName(std::string_view name);
// The registrable domain of SignalHostName(name); the host itself when the suffix list knows no
// shorter registrable part (a bare public suffix stays as it is).
std::string SignalDomainName(std::string_view name);

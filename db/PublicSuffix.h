#pragma once
// The public suffix list, shared by the registry rules and the signals store's names.

#include <optional>
#include <string>

// The registrable part of `host` ("www.shop.example.co.uk" -> "example.co.uk"), `host` being
// lower-case ASCII with IDNs as A-labels; nullopt when the list knows none (a bare public
// suffix). The list is the distribution's (the publicsuffix package) when it is there, else
// the newest one libpsl knows of, loaded once for the life of the process.
std::optional<std::string> RegistrablePart(const std::string& host);

// True when the list's ICANN section names `label` (lower case) as a public suffix; its "*"
// rule, which would take any label at all, does not count.
bool IsIcannSuffix(const std::string& label);

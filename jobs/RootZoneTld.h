#pragma once
// Whether a name can exist on the Internet at all: its last label must be a top-level domain
// of the root zone. Defined beside the other public-suffix rules (DomainName.cpp), which
// share the loaded list.

#include <string_view>

// True when the last label of `host` is a top-level domain of the root zone (an entry of the
// public suffix list's ICANN section, which follows IANA's root zone): "example.com" and
// "bücher.xn--p1ai" pass, "www.example.com.ico", "localhost" and "192.168.0.1" do not. The
// list is the distribution's publicsuffix data, refreshed with that package.
bool HasRootZoneTld(std::string_view host);

#pragma once
// services.ini in the install folder: the addresses and credentials of the outside services
// that the program talks to besides the engines (their templates are rows of the database).

#include <string>
#include <string_view>

struct ServicesConfig {
    std::string RegistrarBase = "https://www.godaddy.com/";  // scheme, host, optional port, "/"
    std::string ListingHost = "www.expireddomains.net";      // host, optional ":port"
    std::string BackorderUrl = "https://backorder.invalid/soap";
    std::string BackorderLogin;
    std::string BackorderPassword;
    std::string ShopBase = "https://www.godaddy.com/";
    std::string WhoisBase = "https://www.whois.com/";
    std::string RegistrarHome = "https://www.godaddy.com/";
};

// The [Services] section of INI text; keys that are missing keep their defaults.
ServicesConfig ParseServicesIni(std::string_view text);
// Reads the file; a missing or unreadable file gives the defaults.
ServicesConfig LoadServicesConfig(const std::string& path);
// The text of a services.ini holding the given values.
std::string FormatServicesIni(const ServicesConfig& config);

#pragma once
// services.ini for tests. Every fake server listens on 127.0.0.1, which pages may send the
// program to only when private addresses are allowed; the helpers here allow them, as a user
// with an intranet would.

#include <string>

#include "jobs/ServicesConfig.h"

// The defaults with private addresses allowed.
ServicesConfig TestServices();
// The line that allows them, to add to a services.ini a test writes itself.
inline constexpr const char* kAllowPrivateLine = "AllowPrivateAddresses=1\n";
// Writes `folder`/services.ini with the defaults and private addresses allowed (the folder is
// made when missing); false when it cannot be written.
bool WriteTestServicesIni(const std::string& folder);

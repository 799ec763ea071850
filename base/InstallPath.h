#pragma once
// The install folder, without a trailing "/"; set once at start-up before anything else.
// Every layer reads it (the log writes beside it); only the start-up sets it.

#include <string>

extern std::string g_strInstallPath;

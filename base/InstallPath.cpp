/*
 * Holds the install folder path; it stays empty until start-up assigns it.
 */
#include "base/InstallPath.h"

std::string g_strInstallPath;

/*
 * Builds the services settings that tests use (the defaults with private addresses allowed) and
 * writes them as services.ini through FormatServicesIni.
 */
#include "TestServices.h"

#include <filesystem>
#include <fstream>

ServicesConfig TestServices() {
    ServicesConfig services;
    services.AllowPrivateAddresses = true;
    return services;
}

bool WriteTestServicesIni(const std::string& folder) {
    std::error_code ec;
    // An error here is not reported by itself: a folder that cannot be made makes the file fail to
    // open, and the flush below returns false.
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder + "/services.ini", std::ios::binary | std::ios::trunc);
    out << FormatServicesIni(TestServices());
    // The stream's state after flushing decides the result, so a failed open or a failed write
    // both give false.
    return static_cast<bool>(out.flush());
}

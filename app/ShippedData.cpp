/*
 * Finds the folder of the shipped data, from the environment variable or else from the running
 * program's own path, and builds full paths of files within it.
 */
#include "app/ShippedData.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string ShippedDataFolder() {
    const char* given = std::getenv("KESTROVA_DATA_DIR");
    if (given != nullptr && *given != '\0') {
        return given;
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "/usr/share/kestrova";
    }
    // Goes two levels up from the program file, so /opt/k/bin/app gives /opt/k/share/kestrova.
    return (program.parent_path().parent_path() / "share" / "kestrova").string();
}

std::string ShippedDataFile(std::string_view name) {
    const fs::path path = fs::path(ShippedDataFolder()) / name;
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? path.string() : std::string();
}

/*
 * Writes a file through a sibling ".part" file that is renamed over the target. Also lists a
 * folder's entry names, ignoring errors.
 */
#include "base/FileSteps.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream is checked after flushing, so a failed open or write returns false before the
        // rename.
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    return !ec;
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

/*
 * Makes a temporary folder, lays it out as an install folder, and only then points the program's
 * global install path, thread count and time-out at it. The destructor removes the folder.
 */
#include "ScratchInstallFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "app/InstallFolder.h"
#include "app/Settings.h"

namespace bench {

ScratchInstallFolder::ScratchInstallFolder(const std::string& program, int threads) {
    std::string folder = "/tmp/kestrova-bench-" + program + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        error_ = "cannot make a temporary folder";
        return;
    }
    path_ = folder;
    // PrepareInstallFolder may set error_ itself; the generic text is used only when it leaves
    // error_ empty. On failure the global path and settings stay as they were.
    if (!PrepareInstallFolder(path_, error_)) {
        if (error_.empty()) {
            error_ = "cannot lay out an install folder in " + path_;
        }
        return;
    }
    g_strInstallPath = path_;
    SetSettingThreads(threads);
    SetSettingTimeout(10);
}

ScratchInstallFolder::~ScratchInstallFolder() {
    std::error_code ec;
    if (!path_.empty()) {
        std::filesystem::remove_all(path_, ec);
    }
}

}  // namespace bench

/*
 * Sets up a run: the install folder comes from the override or from LocateInstallFolder and
 * becomes g_strInstallPath, then the start-of-run line is written and the settings loaded;
 * ExitInstance saves the settings.
 */
#include "app/CVexmoorApp.h"

#include <csignal>
#include <filesystem>

#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "base/Log.h"

bool CVexmoorApp::InitInstance(const std::string& installDirOverride, std::string& error) {
    // A write to a peer that has closed its connection must fail the request, not end the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    std::string folder;
    if (!installDirOverride.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(installDirOverride, ec)) {
            error = "the install folder " + installDirOverride + " does not exist";
            return false;
        }
        folder = installDirOverride;
        // Trailing slashes are trimmed but a lone "/" is kept, so "/opt/v//" becomes "/opt/v".
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
    } else {
        const InstallFolderResult located = LocateInstallFolder();
        if (!located.ok) {
            error = located.error;
            return false;
        }
        folder = located.path;
    }
    g_strInstallPath = folder;
    // An unwritable folder only sets the warning; the run still goes on.
    if (!IsFolderWritable(folder)) {
        m_strWarning = "the install folder " + folder +
                       " cannot be written: the log and the settings will not be saved";
    }
    WriteStartOfRunLine();
    LoadSettings(g_Settings);
    return true;
}

int CVexmoorApp::ExitInstance() {
    SaveSettings(g_Settings);
    return 0;
}

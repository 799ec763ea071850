#pragma once
// Where the program keeps its files: the install folder named by InstallPath in
// $XDG_CONFIG_HOME/Harrowfield/Vexmoor.conf, laid out on the first run under
// $XDG_DATA_HOME/Kestrova as an installer would.

#include <string>

#include "base/InstallPath.h"

struct InstallFolderResult {
    bool ok = false;
    std::string path;      // the install folder when ok
    std::string error;     // one line for stderr when not ok
    bool created = false;  // the first run laid the folder out
};

// $XDG_CONFIG_HOME/Harrowfield/Vexmoor.conf (XDG_CONFIG_HOME defaults to ~/.config).
std::string InstallConfigFilePath();
// $XDG_DATA_HOME/Kestrova (XDG_DATA_HOME defaults to ~/.local/share).
std::string DefaultInstallFolderPath();

// Reads InstallPath from the config file. A missing file, or one without InstallPath, is a
// first run: the default folder is laid out and the file written. A file naming a folder that
// does not exist is an error.
InstallFolderResult LocateInstallFolder();

// Lays out an install folder: Vexmoor.md, DB/Vexmoor.mdb and services.ini, each only when
// missing. False with a one-line reason when something cannot be made.
bool PrepareInstallFolder(const std::string& folder, std::string& error);

// True when files can be created in the folder.
bool IsFolderWritable(const std::string& folder);

#pragma once
// The start and end of a run that every front end shares: find the install folder, write the
// start-of-run line to the log, load the settings; at a normal exit save them.

#include <string>

class CVexmoorApp {
  public:
    // `installDirOverride`, when not empty, is used instead of the one the config file names
    // (the command-line program's --install-dir). False with a one-line reason on failure.
    bool InitInstance(const std::string& installDirOverride, std::string& error);
    // Saves the settings; returns the exit code.
    int ExitInstance();

    // Set when the install folder cannot be written: log lines and settings will be lost.
    const std::string& Warning() const { return m_strWarning; }

  private:
    std::string m_strWarning;
};

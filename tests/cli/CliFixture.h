#pragma once
// A fresh home folder for kestrova-cli runs, and the places the child lays out under it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "TempDir.h"

class CliFixture : public ::testing::Test {
  protected:
    // The install folder the first run lays out starts with a services.ini that lets pages
    // lead to the fake servers on 127.0.0.1.
    CliFixture();

    std::string InstallFolder() const { return dir.path() + "/data/Kestrova"; }
    // The default database of the install folder.
    std::string Database() const { return InstallFolder() + "/DB/Vexmoor.mdb"; }

    // Whether the home folder holds nothing a run laid out: only the services.ini this
    // fixture wrote.
    bool LaidOutNothing() const;

    // Runs a command that must succeed; its stdout.
    std::string Ok(const std::vector<std::string>& args);

    TempDir dir;
    CliProcess cli{dir.path()};
};

#pragma once
// A fresh home folder for kestrova-cli runs, and the places the child lays out under it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "TempDir.h"

class CliFixture : public ::testing::Test {
  protected:
    std::string InstallFolder() const { return dir.path() + "/data/Kestrova"; }
    // The default database of the install folder.
    std::string Database() const { return InstallFolder() + "/DB/Vexmoor.mdb"; }

    // Runs a command that must succeed; its stdout.
    std::string Ok(const std::vector<std::string>& args);

    TempDir dir;
    CliProcess cli{dir.path()};
};

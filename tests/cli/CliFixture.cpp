/*
 * Shared fixture steps: construction writes the test services.ini into the install folder, Ok runs
 * a command that must exit 0, and LaidOutNothing holds when services.ini is the only file there.
 */
#include "CliFixture.h"

#include <filesystem>

#include "CliTestText.h"
#include "TestServices.h"

CliFixture::CliFixture() {
    EXPECT_TRUE(WriteTestServicesIni(InstallFolder()));
}

std::string CliFixture::Ok(const std::vector<std::string>& args) {
    const CliResult run = cli.Run(args);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    return run.out;
}

bool CliFixture::LaidOutNothing() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_directory()) {
            found.push_back(entry.path().string());
        }
    }
    return found == std::vector<std::string>{InstallFolder() + "/services.ini"};
}

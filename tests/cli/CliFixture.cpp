#include "CliFixture.h"

#include "CliTestText.h"

std::string CliFixture::Ok(const std::vector<std::string>& args) {
    const CliResult run = cli.Run(args);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    return run.out;
}

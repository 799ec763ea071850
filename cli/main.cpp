// kestrova-cli: the program for scripts and servers. Runs one command on the database of the
// install folder (or the one given) and exits: 0 done, 1 failed, 2 usage error.

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(args, std::cout, std::cerr);
}

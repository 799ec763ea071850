#pragma once
// The commands of kestrova-cli. A command is one function registered in the table of
// CliCommands.cpp with its name, its usage line and its options; RunCli finds it, parses its
// arguments and runs it.

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/CliArgs.h"

class CliSession;

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CliCommand {
    std::string_view name;
    // The forms of the command after the program name, one per line.
    std::string_view synopsis;
    std::span<const CliOption> options;
    // Checks the arguments first (usage errors touch no file), then opens what it needs
    // through the session. Returns the exit code.
    int (*run)(CliSession& session, const CliArgs& args);
};

std::span<const CliCommand> CliCommandTable();
const CliCommand* FindCliCommand(std::string_view name);
// The usage text of the whole program.
std::string CliUsageText();

// The program: global options (--install-dir DIR, --db FILE, --help), the command and its
// arguments. Returns the exit code.
int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err);

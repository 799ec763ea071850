#include "cli/CliCheckCommands.h"

std::span<const CliCommand> MonitorCommands() {
    return {};
}

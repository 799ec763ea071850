#include "cli/CliCheckCommands.h"

std::span<const CliCommand> PopularityCommands() {
    return {};
}

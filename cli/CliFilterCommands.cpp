#include "cli/CliCheckCommands.h"

std::span<const CliCommand> FilterCommands() {
    return {};
}

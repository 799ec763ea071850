#pragma once
// The commands of the domain checks, each group in a file of its own; CliCommandTable()
// lists them after the harvesting and table commands.

#include <span>

#include "cli/CliCommands.h"

// filter
std::span<const CliCommand> FilterCommands();
// popularity, backorder-check
std::span<const CliCommand> PopularityCommands();
// regcheck, update, monitor, export
std::span<const CliCommand> MonitorCommands();
// import-drops, zone-diff, czds
std::span<const CliCommand> DropCommands();
// signals import, signals status, archive, history
std::span<const CliCommand> SignalsCommands();
// rdap
std::span<const CliCommand> RegistryCommands();
// schedule
std::span<const CliCommand> ScheduleCommands();

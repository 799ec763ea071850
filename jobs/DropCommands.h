#pragma once
// The string-stack commands that bring the rows of a drop list or of a zone diff into Temp
// (new names only, each with its facts), and the date a zone file stands for.

#include <string>
#include <string_view>
#include <vector>

#include "jobs/DropListFormat.h"
#include "jobs/ZoneDiff.h"

// One "F" command a row, with the list's source.
std::vector<std::string> DropListCommands(const DropList& list);
// One "F" command a name that left the zone, with source "zone:<tld>" and LeftZone
// `leftZone`.
std::vector<std::string> ZoneDiffCommands(const ZoneDiffResult& diff, std::string_view leftZone);

// The day a zone file stands for: a date in its file name ("com-2026-12-13.zone.gz",
// "20261213.com.zone"), else the day (UTC) it was last written; empty when neither is known.
std::string ZoneFileDate(const std::string& path);

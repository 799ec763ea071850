/*
 * Turns parsed drop lists and zone diffs into one command per name, each built by DropFactsCommand
 * from a name, a drop date, a LeftZone value and a source. It also works out the day a zone file
 * stands for. A list row keeps its own date and leaves LeftZone empty. A zone name has no date,
 * gets `leftZone` and the source "zone:" plus the diff's TLD.
 */
#include "jobs/DropCommands.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>

#include "db/DropFacts.h"

namespace {

bool DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return false;
    }
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> DropListCommands(const DropList& list) {
    std::vector<std::string> commands;
    commands.reserve(list.rows.size());
    for (const DropRow& row : list.rows) {
        commands.push_back(DropFactsCommand({row.name, row.dropDate, {}, list.source}));
    }
    return commands;
}

std::vector<std::string> ZoneDiffCommands(const ZoneDiffResult& diff, std::string_view leftZone) {
    std::vector<std::string> commands;
    commands.reserve(diff.removed.size());
    const std::string source = "zone:" + diff.tld;
    for (const std::string& name : diff.removed) {
        commands.push_back(DropFactsCommand({name, {}, std::string(leftZone), source}));
    }
    return commands;
}

std::string ZoneFileDate(const std::string& path) {
    // Only the part after the last '/' is searched; with no '/' rfind gives npos, npos + 1 wraps
    // to 0, and the whole path is used.
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    for (std::size_t i = 0; i + 8 <= name.size(); ++i) {
        // A date must not start inside a longer run of digits. For "20261213.com.zone" the eight
        // digits at 0 are followed by '.', giving "2026-12-13". NormaliseDropDate must hand the
        // candidate back unchanged, which rejects a month 13 or a 31 February.
        if (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) {
            continue;
        }
        std::string candidate;
        if (DigitsAt(name, i, 4) && i + 10 <= name.size() && name[i + 4] == '-' &&
            DigitsAt(name, i + 5, 2) && name[i + 7] == '-' && DigitsAt(name, i + 8, 2)) {
            candidate = std::string(name.substr(i, 10));
        } else if (DigitsAt(name, i, 8) && !DigitsAt(name, i + 8, 1)) {
            candidate = std::string(name.substr(i, 4)) + "-" + std::string(name.substr(i + 4, 2)) +
                        "-" + std::string(name.substr(i + 6, 2));
        }
        if (!candidate.empty() && NormaliseDropDate(candidate) == candidate) {
            return candidate;
        }
    }
    // With no date in the name, the file's modification time is formatted as a UTC day; a path
    // that cannot be stat'ed gives an empty string.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return {};
    }
    std::tm day{};
    gmtime_r(&info.st_mtime, &day);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

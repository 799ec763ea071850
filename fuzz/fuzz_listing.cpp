// The listing site's pages: the search page's cid, the form's sid, and a results page with its
// entries and next-page fields. Input: the page.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "db/QueueCommand.h"
#include "jobs/ListingParser.h"

namespace {

using fuzz::Check;
constexpr std::size_t npos = std::string_view::npos;
// No value read from a page holds a double quote.
constexpr std::string_view kKept = "\"kept\"";

bool InPage(std::string_view page, std::string_view part) {
    return page.find(part) != npos;
}

// A command is "Gwww." + domain + "," + a note of a fixed lead-in and up to 8 characters.
void CheckCommand(std::string_view page, std::string_view command) {
    Check(command.starts_with("Gwww."));
    // The flush reads it back as an insert with a note, and would write it again as it is.
    const auto parsed = ParseQueueCommand(command);
    Check(parsed && parsed->kind == QueueCommand::Kind::Insert && parsed->note &&
          FormatQueueCommand(*parsed) == command);
    const std::size_t deleted = command.rfind(",DELETED on ");
    const std::size_t onHold = command.rfind(",ON HOLD since ");
    const bool isDeleted = deleted != npos && (onHold == npos || deleted > onHold);
    const std::size_t noteAt = isDeleted ? deleted : onHold;
    Check(noteAt != npos && noteAt >= 5);
    const std::size_t leadIn = isDeleted ? 12 : 15;
    const std::string_view date = command.substr(noteAt + leadIn);
    Check(date.size() <= 8 && InPage(page, date));
    const std::string_view domain = command.substr(5, noteAt - 5);
    Check(!domain.empty() && InPage(page, domain));
    Check(domain.find('<') == npos);
}

void CheckField(std::string_view page, const std::string& value) {
    if (value != kKept) {
        Check(value.find('"') == std::string::npos);
        Check(InPage(page, "value=\"" + value + "\""));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page = fuzz::AsText(data, size);

    const std::string cid = ReadListingCid(page);
    Check(cid.size() <= 11);
    Check(InPage(page, "cid=") ? InPage(page, "cid=" + cid) : cid.empty());

    const std::string sid = ReadListingSid(page);
    Check(sid.find('"') == std::string::npos && InPage(page, sid));

    ListingNextPage next{std::string(kKept), std::string(kKept), std::string(kKept)};
    const ListingPage result = ParseListingPage(page, next);
    Check(result.entries >= 0 && result.entries <= 100);
    Check(result.commands.size() <= static_cast<std::size_t>(result.entries));
    Check(result.endLoop || result.entries == 100);
    for (const std::string& command : result.commands) {
        CheckCommand(page, command);
    }
    // The fields are read in order, and one not found stops the reading.
    CheckField(page, next.s);
    CheckField(page, next.sp);
    CheckField(page, next.rf);
    Check(next.s != kKept || (next.sp == kKept && next.rf == kKept));
    Check(next.sp != kKept || next.rf == kKept);
    if (result.endLoop) {
        Check(next.s == kKept && next.sp == kKept && next.rf == kKept);
    }
    return 0;
}

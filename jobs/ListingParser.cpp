/*
 * Pulls data out of the listing site's HTML by plain substring searches at fixed offsets.
 * ReadListingCid and ReadListingSid take single tokens from the search and form pages.
 * ParseListingPage walks a results page and turns each entry marked DELETED or ON HOLD into a
 * queue insert command with that note. When a page holds 100 entries, it fills the caller's
 * ListingNextPage with the hidden next-page fields, which the caller keeps between pages.
 * Otherwise it sets endLoop.
 */
#include "jobs/ListingParser.h"

#include "base/TextFind.h"
#include "db/QueueCommand.h"

namespace {

using text::Find;
using text::Mid;
using text::npos;

// The text after `marker` ('value="') up to the next double quote, for the hidden field
// `name`, searched from `from`. False when the field is not there.
bool ReadHiddenField(std::string_view page, std::string_view name, std::size_t from,
                     std::string& value) {
    // The value marker is searched from 7 characters past the start of the field's name, so the
    // first value=" after that point is taken.
    const std::size_t at = Find(page, name, from);
    if (at == npos) {
        return false;
    }
    constexpr std::string_view kValue = "value=\"";
    const std::size_t marker = Find(page, kValue, at + 7);
    if (marker == npos) {
        return false;
    }
    const std::size_t start = marker + kValue.size();
    const std::size_t end = Find(page, "\"", start);
    if (end == npos) {
        return false;
    }
    // `value` is written only on success. Every false return leaves it as it was, which is how
    // ListingNextPage keeps a field across pages.
    value = std::string(page.substr(start, end - start));
    return true;
}

}  // namespace

std::string ReadListingCid(std::string_view page) {
    const std::size_t at = Find(page, "cid=");
    if (at == npos) {
        return {};
    }
    return std::string(Mid(page, at + 4, 11));
}

std::string ReadListingSid(std::string_view page) {
    const std::size_t marker = Find(page, "name=\"sid\"");
    if (marker == npos) {
        return {};
    }
    // The search starts 10 characters past the marker, the length of name="sid", so only a "value
    // =" after the marker is taken.
    const std::size_t value = Find(page, "value =", marker + 10);
    if (value == npos) {
        return {};
    }
    // The value starts 8 characters after the start of "value =", one character beyond its 7. That
    // skipped character is not checked.
    const std::size_t start = value + 8;
    const std::size_t end = Find(page, "\"", start);
    if (end == npos) {
        return {};
    }
    return std::string(page.substr(start, end - start));
}

ListingPage ParseListingPage(std::string_view page, ListingNextPage& next) {
    ListingPage result;
    // Only "<body" and "<BODY" are tried. A page with another case mix gets no entries and
    // endLoop.
    std::size_t body = Find(page, "<body");
    if (body == npos) {
        body = Find(page, "<BODY");
    }
    const std::size_t displaying = body == npos ? npos : Find(page, "Displaying", body);
    if (displaying == npos) {
        result.endLoop = true;
        return result;
    }
    // The entry scan starts 50 characters past the start of "Displaying".
    std::size_t position = displaying + 50;
    // Each round finds "&#9", then the first ">" at least 15 characters after it, then the next
    // "<". The text between them is the domain. The loop ends at 100 entries or when any of the
    // three is missing.
    while (result.entries < 100) {
        const std::size_t tab = Find(page, "&#9", position);
        const std::size_t gt = tab == npos ? npos : Find(page, ">", tab + 15);
        const std::size_t lt = gt == npos ? npos : Find(page, "<", gt + 1);
        if (lt == npos) {
            break;  // the page ends
        }
        // An entry is counted before it is checked. An empty domain stays counted, and the scan
        // resumes just after its ">".
        ++result.entries;
        const std::string_view domain = page.substr(gt + 1, lt - gt - 1);
        if (domain.empty()) {
            position = gt + 1;
            continue;
        }
        // Both words are searched from 20 characters past the domain's "<" to the end of the page,
        // so they may belong to a later entry.
        const std::size_t deleted = Find(page, "DELETED", lt + 20);
        const std::size_t onHold = Find(page, "ON HOLD", lt + 20);
        // With neither word left, this entry is uncounted and the scan stops. Fewer than 100
        // entries then ends the loop.
        if (deleted == npos && onHold == npos) {
            --result.entries;
            break;
        }
        std::string note;
        // The word found first wins. For example, DELETED at 500 and ON HOLD at 800 takes this
        // branch.
        if (deleted != npos && (onHold == npos || deleted < onHold)) {
            const std::size_t on = Find(page, "on", deleted + 7);
            if (on == npos) {
                // Without "on" no command is made, but the entry stays counted.
                position = lt + 20;
                continue;
            }
            note = "DELETED on " + std::string(Mid(page, on + 3, 8));
            position = on + 13;
        } else {
            // The date is the 8 characters from 6 past "since", and the scan resumes 16 past it.
            const std::size_t since = Find(page, "since", onHold);
            if (since == npos) {
                position = lt + 20;
                continue;
            }
            note = "ON HOLD since " + std::string(Mid(page, since + 6, 8));
            position = since + 16;
        }
        result.commands.push_back(
            queue_command::InsertWithNote("www." + std::string(domain), note));
    }

    if (result.entries < 100) {
        result.endLoop = true;
        return result;
    }
    // "nextpage" is searched from where the entry scan stopped.
    const std::size_t nextPage = Find(page, "nextpage", position);
    if (nextPage == npos) {
        result.endLoop = true;
        return result;
    }
    // All three fields are searched from 10 characters past "nextpage". rf is read only when s and
    // sp were both found, and endLoop stays false even if none is found.
    const std::size_t from = nextPage + 10;
    if (ReadHiddenField(page, "name=\"s\"", from, next.s) &&
        ReadHiddenField(page, "name=\"sp\"", from, next.sp)) {
        ReadHiddenField(page, "name=\"rf\"", from, next.rf);
    }
    return result;
}

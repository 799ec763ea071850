// The rules that read an engine's answer pages: the result-count rule and the listed rule, and
// the placeholder replacement that puts outside text (keywords, domains) into the templates.
// Input, one per line: the count's search text, its repeat count, the offset from it to the
// count, the listed rule's text; then the page.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "db/EngineRules.h"
#include "jobs/Extraction.h"

namespace {

using fuzz::Check;
constexpr std::size_t npos = std::string_view::npos;

// Non-overlapping occurrences of `what` in `s`, left to right.
int Occurrences(std::string_view s, std::string_view what) {
    int count = 0;
    for (std::size_t at = s.find(what); at != npos; at = s.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

void CheckReplace(std::string_view templ, std::string_view placeholder, std::string_view value) {
    std::string text(templ);
    const int count = ReplacePlaceholder(text, placeholder, value);
    if (placeholder.empty()) {
        Check(count == 0 && text == templ);
        return;
    }
    Check(count == Occurrences(templ, placeholder));
    const auto grown =
        static_cast<std::int64_t>(count) *
        (static_cast<std::int64_t>(value.size()) - static_cast<std::int64_t>(placeholder.size()));
    Check(static_cast<std::int64_t>(text.size()) ==
          static_cast<std::int64_t>(templ.size()) + grown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::AsText(data, size);
    const std::string_view searchFor = fuzz::TakeLine(rest);
    const std::string_view numberLine = fuzz::TakeLine(rest);
    const int linkToResPos = fuzz::ParseInt(fuzz::TakeLine(rest));
    const std::string_view listedSearchFor = fuzz::TakeLine(rest);
    const std::string_view page = rest;
    // Past one more than the page's length the repeat count changes nothing: each repeat
    // moves on by the search text's length, and an empty search text does not move at all.
    const int searchForNum = static_cast<int>(
        fuzz::ParseNumber(numberLine, INT32_MIN, static_cast<std::int64_t>(page.size()) + 2));

    const auto count = ResultCountRule(page, searchFor, searchForNum, linkToResPos);
    Check(count.has_value() == (FindBody(page) != npos));
    if (count && !count->empty()) {
        // The digits found, cut at a blank, "<" or ")", commas left out, perhaps one "0" more.
        Check((*count)[0] >= '0' && (*count)[0] <= '9');
        Check(count->size() <= 31);
        Check(count->find_first_of(" <),") == std::string::npos);
        const int value = LeadingNumber(*count);
        Check(value >= 0);
        std::size_t digits = 0;
        while (digits < count->size() && (*count)[digits] >= '0' && (*count)[digits] <= '9') {
            ++digits;
        }
        int plain = -1;
        if (digits <= 9) {
            std::from_chars(count->data(), count->data() + digits, plain);
            Check(value == plain);
        }
    }

    const int listed = ListedRule(page, listedSearchFor);
    Check(listed == 0 || listed == 1);
    if (listedSearchFor.starts_with('!')) {
        Check(listed == (page.find(listedSearchFor.substr(1)) == npos ? 1 : 0));
    }

    const std::string_view templ = page.substr(0, 4096);
    CheckReplace(templ, "!K", searchFor);
    CheckReplace(templ, listedSearchFor, searchFor);
    if (const auto next = BuildNextQuery(templ, searchFor, linkToResPos, searchForNum, 7)) {
        Check(next->find(searchFor) != std::string::npos);  // the keyword goes in unchanged
    }
    return 0;
}

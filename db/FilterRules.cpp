/*
 * Pure rule functions for the filter. NameRulesRemove runs the zone and name rules in a fixed
 * order and stops at the first that removes. RuleRemoves then adds the expiry rule, and
 * SignalRuleRemoves covers rank. The page's FilterChoices turns into two StFilter encodings. The
 * execution form writes dotted zone tokens, matching what UrlZone returns, so only this form is
 * checked by NameRulesRemove. The saved form writes undotted tokens and a Listed bitmask, and
 * ChoicesFromSaved reads only this form back into page choices. CopyNameRules fills the fields
 * both encodings share.
 */
#include "db/FilterRules.h"

#include <ctime>

#include "base/TextFind.h"

namespace {

using namespace std::chrono;

// The items of a comma-separated token list ("com,co.uk,"): each text before a ",", and a
// last text without one. Empty items are no tokens.
template <typename Visit>
void ForEachToken(std::string_view list, Visit&& visit) {
    // Example: "com,,co.uk," visits "com" and "co.uk". The trailing comma leaves an empty list,
    // which ends the loop.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (!item.empty()) {
            visit(item);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
}

bool HasToken(std::string_view list, std::string_view token) {
    bool found = false;
    // Whole items only: "co.uk" is not found in "uk," and "uk" is not found in "co.uk,".
    ForEachToken(list, [&](std::string_view item) { found = found || item == token; });
    return found;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first occurrence of `text` in `url` ends where the URL ends. A later occurrence at the
// end does not count.
bool FirstOccurrenceEnds(std::string_view url, std::string_view text) {
    // Example: "a.com.com" with ".com" finds the first ".com" at 1, and 1 + 4 is not 9, so this is
    // false.
    const std::size_t at = url.find(text);
    return at != std::string_view::npos && at + text.size() == url.size();
}

// Zone, the engine fields and the web-graph fields differ between the two encodings and are set by
// each caller.
void CopyNameRules(const FilterChoices& c, StFilter& f) {
    f.RemoveStartDigit = c.removeStartDigit ? 1 : 0;
    f.RemoveStart = c.removeStart;
    f.RemoveEnd = c.removeEnd;
    f.RemoveContain = c.removeContain;
    f.RemoveExactly = c.removeExactly;
    f.RemoveNotStartDigit = c.removeNotStartDigit ? 1 : 0;
    f.RemoveNotStart = c.removeNotStart;
    f.RemoveNotEnd = c.removeNotEnd;
    f.RemoveNotContain = c.removeNotContain;
    f.EliminateRegistered = c.eliminateRegistered ? 1 : 0;
    f.ExpireMoreThan = c.expireMoreThan;
    f.RemoveStatus = StateMask(c.states);
}

// The name rules in the order the pass applies them; true at the first that removes the URL.
bool NameRulesRemove(std::string_view url, const StFilter& f) {
    // Example: Zone ".com,.net," and URL "shop.org" give zone ".org", which is not a token, so the
    // URL is removed.
    if (!f.Zone.empty() && !HasToken(f.Zone, UrlZone(url))) {
        return true;
    }
    if (f.RemoveStartDigit != 0) {
        // The first digit anywhere in the URL, at the start of the name proper.
        const std::size_t digit = url.find_first_of("0123456789");
        const std::size_t nameStart = text::StartsWith(url, "www.") ? 4 : 0;
        if (digit != std::string_view::npos && digit == nameStart) {
            return true;
        }
    }
    if (!f.RemoveStart.empty() && text::StartsWith(url, f.RemoveStart)) {
        return true;
    }
    if (!f.RemoveEnd.empty() && FirstOccurrenceEnds(url, f.RemoveEnd)) {
        return true;
    }
    if (!f.RemoveContain.empty() && text::Contains(url, f.RemoveContain)) {
        return true;
    }
    if (!f.RemoveExactly.empty() &&
        url.substr(0, url.size() - UrlZone(url).size()) == f.RemoveExactly) {
        return true;
    }
    if (!f.RemoveNotContain.empty() && !text::Contains(url, f.RemoveNotContain)) {
        return true;
    }
    if (!f.RemoveNotEnd.empty() && !FirstOccurrenceEnds(url, f.RemoveNotEnd)) {
        return true;
    }
    if (!f.RemoveNotStart.empty() && !text::StartsWith(url, f.RemoveNotStart)) {
        return true;
    }
    // Here a leading "www." is not skipped: such a URL never starts with a digit.
    if (f.RemoveNotStartDigit != 0 && (url.empty() || !IsDigit(url.front()))) {
        return true;
    }
    return false;
}

// A date in another calendar year never removes, however far ahead it lies.
bool ExpiryRemoves(const ExpiryDate& expiry, int days, const LocalDateTime& now) {
    if (expiry.year() != now.date.year()) {
        return false;
    }
    // The date stands for its midnight; the difference is counted in whole days after adding
    // half a second.
    const milliseconds ahead = sys_days(expiry) - sys_days(now.date) - now.timeOfDay;
    // A date already passed, or today's date, is never removed.
    if (ahead <= milliseconds::zero()) {
        return false;
    }
    // Integer division floors, so the 9.25 days become 9. With days = 10, the row is kept.
    const auto whole = (ahead + milliseconds(500)) / milliseconds(hours(24));
    return whole >= days;
}

}  // namespace

// ---------------------------------------------------------------- encodings

std::array<bool, kStateBoxes.size()> StatesFromMask(int mask) {
    std::array<bool, kStateBoxes.size()> states{};
    for (std::size_t i = 0; i < kStateBoxes.size(); ++i) {
        // Mask bits that no state box carries are dropped.
        states[i] = (mask & kStateBoxes[i].bit) != 0;
    }
    return states;
}

int StateMask(const std::array<bool, kStateBoxes.size()>& states) {
    int mask = 0;
    for (std::size_t i = 0; i < kStateBoxes.size(); ++i) {
        if (states[i]) {
            // Each box has its own single bit, so adding them gives the same mask as OR.
            mask += kStateBoxes[i].bit;
        }
    }
    return mask;
}

StFilter MakeExecutionFilter(const FilterChoices& choices) {
    StFilter filter;
    CopyNameRules(choices, filter);
    for (std::size_t i = 0; i < kZoneBoxes.size(); ++i) {
        if (choices.zones[i]) {
            // Example: .com and .co.uk checked give ".com,.co.uk,", the dotted form UrlZone
            // returns.
            filter.Zone += kZoneBoxes[i].caption;
            filter.Zone += ',';
        }
    }
    for (std::size_t i = 0; i < kListedBoxes.size(); ++i) {
        if (choices.listed[i]) {
            filter.pStrEngines.emplace_back(kListedBoxes[i].engine);
        }
    }
    // nEngines always equals the number of names just added.
    filter.nEngines = static_cast<int>(filter.pStrEngines.size());
    filter.KeepInWebGraph = choices.keepInWebGraph ? 1 : 0;
    filter.RankBetterThan = choices.rankBetterThan;
    return filter;
}

bool HasSignalRules(const StFilter& filter) {
    return filter.KeepInWebGraph != 0 || filter.RankBetterThan > 0;
}

bool SignalRuleRemoves(std::optional<std::uint32_t> rank, const StFilter& filter) {
    // A domain missing from the web graph is removed when either signal rule is on.
    if (filter.KeepInWebGraph != 0 && !rank) {
        return true;
    }
    return filter.RankBetterThan > 0 &&
           (!rank || *rank >= static_cast<std::uint32_t>(filter.RankBetterThan));
}

StFilter MakeSavedFilter(const FilterChoices& choices) {
    StFilter filter;
    CopyNameRules(choices, filter);
    for (std::size_t i = 0; i < kZoneBoxes.size(); ++i) {
        if (choices.zones[i]) {
            filter.Zone += kZoneBoxes[i].saved;
            filter.Zone += ',';
        }
    }
    for (std::size_t i = 0; i < kListedBoxes.size(); ++i) {
        if (choices.listed[i]) {
            // Distinct bits per box, so the sum is a mask that ChoicesFromSaved tests bit by bit.
            filter.Listed += kListedBoxes[i].bit;
        }
    }
    filter.KeepInWebGraph = choices.keepInWebGraph ? 1 : 0;
    filter.RankBetterThan = choices.rankBetterThan;
    return filter;
}

FilterChoices ChoicesFromSaved(const StFilter& saved) {
    FilterChoices choices;
    for (std::size_t i = 0; i < kZoneBoxes.size(); ++i) {
        // Only undotted tokens match here, so a record holding the execution form checks no zone
        // box.
        choices.zones[i] = HasToken(saved.Zone, kZoneBoxes[i].saved);
    }
    for (std::size_t i = 0; i < kListedBoxes.size(); ++i) {
        choices.listed[i] = (saved.Listed & kListedBoxes[i].bit) != 0;
    }
    choices.states = StatesFromMask(saved.RemoveStatus);
    choices.removeStartDigit = saved.RemoveStartDigit != 0;
    choices.removeStart = saved.RemoveStart;
    choices.removeEnd = saved.RemoveEnd;
    choices.removeContain = saved.RemoveContain;
    choices.removeExactly = saved.RemoveExactly;
    choices.removeNotContain = saved.RemoveNotContain;
    choices.removeNotEnd = saved.RemoveNotEnd;
    choices.removeNotStart = saved.RemoveNotStart;
    choices.removeNotStartDigit = saved.RemoveNotStartDigit != 0;
    choices.eliminateRegistered = saved.EliminateRegistered != 0;
    choices.expireMoreThan = saved.ExpireMoreThan;
    choices.keepInWebGraph = saved.KeepInWebGraph != 0;
    choices.rankBetterThan = saved.RankBetterThan;
    return choices;
}

bool HasTableRules(const StFilter& f) {
    // Site states, registration, engines and the signal rules are not counted here.
    return !f.RemoveStart.empty() || !f.RemoveEnd.empty() || !f.RemoveContain.empty() ||
           !f.RemoveExactly.empty() || !f.RemoveNotStart.empty() || !f.RemoveNotEnd.empty() ||
           !f.RemoveNotContain.empty() || !f.Zone.empty() || f.RemoveStartDigit != 0 ||
           f.RemoveNotStartDigit != 0 || f.ExpireMoreThan > 0;
}

bool HasNetworkTests(const StFilter& f) {
    return f.nEngines > 0 || f.RemoveStatus != 0 || f.EliminateRegistered != 0;
}

// ---------------------------------------------------------------- rules

std::string_view UrlZone(std::string_view url) {
    // ".com.au" is tested before ".au" so that "x.com.au" keeps its full zone. ".co.uk" is listed
    // because the three-character rule would give ".uk".
    for (const std::string_view zone : {".com.au", ".au", ".co.uk"}) {
        if (url.ends_with(zone)) {
            return zone;
        }
    }
    // Example: "site.de" has "." third from the end, so the zone is ".de". "example.com" does not,
    // so the last four characters give ".com".
    if (url.size() >= 3 && url[url.size() - 3] == '.') {
        return url.substr(url.size() - 3);
    }
    return url.substr(url.size() < 4 ? 0 : url.size() - 4);
}

std::optional<ExpiryDate> ParseExpiryDate(std::string_view iso) {
    // Length and dash positions are checked before any digit, so the fixed indexes below are in
    // range.
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') {
        return std::nullopt;
    }
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (!IsDigit(iso[i])) {
                return std::nullopt;
            }
            fields[f] = fields[f] * 10 + (iso[i] - '0');
        }
    }
    const ExpiryDate date{year(fields[0]), month(static_cast<unsigned>(fields[1])),
                          day(static_cast<unsigned>(fields[2]))};
    // ok() rejects values such as month 13, or day 31 in a 30-day month.
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

LocalDateTime LocalNow() {
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    LocalDateTime result;
    result.date =
        year_month_day{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)),
                       day(static_cast<unsigned>(local.tm_mday))};
    // The broken-down time holds whole seconds only; the milliseconds come from the same clock
    // reading.
    const milliseconds fraction =
        duration_cast<milliseconds>(now.time_since_epoch()) % std::chrono::seconds(1);
    result.timeOfDay = hours(local.tm_hour) + minutes(local.tm_min) +
                       std::chrono::seconds(local.tm_sec) + fraction;
    return result;
}

bool RuleRemoves(std::string_view url, std::optional<ExpiryDate> expiry, const StFilter& filter,
                 const LocalDateTime& now) {
    // The expiry rule runs only for rows the name rules keep. A row without a parsed expiry date
    // is never removed by it.
    if (NameRulesRemove(url, filter)) {
        return true;
    }
    return filter.ExpireMoreThan > 0 && expiry &&
           ExpiryRemoves(*expiry, filter.ExpireMoreThan, now);
}

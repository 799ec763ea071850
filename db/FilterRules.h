#pragma once
// The filter's rules as pure functions: the zone of a URL, the name, zone and expiry rules the
// rule pass applies to every row of a table, and the two encodings of a filter record (one to
// run it, one to store it in table Filters) built from the boxes and texts of the filter page.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/ColumnCatalogue.h"
#include "db/StFilter.h"

// ---------------------------------------------------------------- the boxes of the page

// The "only" zone boxes, in the order their tokens are written.
struct ZoneBox {
    std::string_view caption;  // ".com"; the token on execution is caption + ","
    std::string_view saved;    // "com"; the token in Filters is saved + ","
};
inline constexpr std::array<ZoneBox, 6> kZoneBoxes{{{".com", "com"},
                                                    {".net", "net"},
                                                    {".org", "org"},
                                                    {".co.uk", "co.uk"},
                                                    {".au", "au"},
                                                    {".com.au", "com.au"}}};

// The "if Listed in" boxes, in the order the engine list names them (bit 1 is never used).
struct ListedBox {
    std::string_view engine;
    int bit;
};
inline constexpr std::array<ListedBox, 8> kListedBoxes{{{kEngineNames[9], 2},
                                                        {kEngineNames[2], 4},
                                                        {kEngineNames[3], 8},
                                                        {kEngineNames[4], 16},
                                                        {kEngineNames[5], 32},
                                                        {kEngineNames[6], 64},
                                                        {kEngineNames[7], 128},
                                                        {kEngineNames[8], 256}}};

// The site states a filter can remove domains for (bits of RemoveStatus).
inline constexpr int kStateCantConnect = 1;
inline constexpr int kStateCantFindServer = 2;
inline constexpr int kStateFileNotFound = 4;
inline constexpr int kStatePermissionDenied = 8;
inline constexpr int kStateNameNotResolved = 16;
inline constexpr int kStateConnectionReset = 32;
inline constexpr int kStateUrlRedirect = 64;
inline constexpr int kStateUrlOk = 128;
inline constexpr int kAllStates = 255;

struct StateBox {
    std::string_view caption;
    int bit;
};
inline constexpr std::array<StateBox, 8> kStateBoxes{{{"Can't connect", kStateCantConnect},
                                                      {"Can't find server", kStateCantFindServer},
                                                      {"file not found", kStateFileNotFound},
                                                      {"permission denied", kStatePermissionDenied},
                                                      {"name not resolved", kStateNameNotResolved},
                                                      {"connection reset", kStateConnectionReset},
                                                      {"URL redirect", kStateUrlRedirect},
                                                      {"URL ok", kStateUrlOk}}};

// Longest text of a name rule, and the day count's range.
inline constexpr int kMaxRuleText = 50;
inline constexpr int kMaxExpireDays = 365;

// What the filter page shows: which boxes are checked, the texts and the day count.
struct FilterChoices {
    std::array<bool, kZoneBoxes.size()> zones{};
    std::array<bool, kListedBoxes.size()> listed{};
    std::array<bool, kStateBoxes.size()> states{};
    bool removeStartDigit = false;
    std::string removeStart;
    std::string removeEnd;
    std::string removeContain;
    std::string removeExactly;
    std::string removeNotContain;
    std::string removeNotEnd;
    std::string removeNotStart;
    bool removeNotStartDigit = false;
    bool eliminateRegistered = false;
    int expireMoreThan = 0;  // days; 0: no expiry rule
    // The link signals of the install folder's store; not kept by Save Filter.
    bool keepInWebGraph = false;
    int rankBetterThan = 0;  // a web graph rank; 0: no rank rule

    bool operator==(const FilterChoices&) const = default;
};

// The state boxes of a RemoveStatus mask, and the mask of the checked state boxes.
std::array<bool, kStateBoxes.size()> StatesFromMask(int mask);
int StateMask(const std::array<bool, kStateBoxes.size()>& states);

// The record EXECUTE hands over: dotted zone tokens (".com,.co.uk,") and the checked engines
// by name; Listed stays 0.
StFilter MakeExecutionFilter(const FilterChoices& choices);
// The record Save Filter stores: undotted zone tokens ("com,co.uk,"), the engines as the
// Listed mask (no engine list) and the web-graph rules.
StFilter MakeSavedFilter(const FilterChoices& choices);
// The boxes and texts of a stored record: a zone box is checked when its undotted token is one
// of the comma-separated items of Zone, an engine box when its bit is set in Listed.
FilterChoices ChoicesFromSaved(const StFilter& saved);

// True when the record has a rule the rule pass applies: a name text, a zone list, either
// digit rule or a day count.
bool HasTableRules(const StFilter& filter);
// True when the record has a rule over the link signals: in the web graph, rank better than.
bool HasSignalRules(const StFilter& filter);
// True when the record asks for network tests: engines, site states or registration.
bool HasNetworkTests(const StFilter& filter);

// ---------------------------------------------------------------- the rules

// Longest rank the rank rule takes (the web graph ranks about 100 million domains).
inline constexpr int kMaxRankRule = 1000000000;

// Whether the signal rules of `filter` remove a domain whose web graph rank (harmonic
// centrality position, 1 the best) is `rank`, nothing when the web graph does not hold it.
bool SignalRuleRemoves(std::optional<std::uint32_t> rank, const StFilter& filter);

// The zone of a URL, by its last characters: ".com.au", ".au", ".co.uk", the last three
// characters when the third from the end is ".", else the last four (all of a shorter URL).
std::string_view UrlZone(std::string_view url);

// An expiry date as stored in the ExpiryDate column.
using ExpiryDate = std::chrono::year_month_day;
// "YYYY-MM-DD" with a real calendar date; anything else holds no date.
std::optional<ExpiryDate> ParseExpiryDate(std::string_view iso);

// A moment of local time: the calendar day and the time since its midnight.
struct LocalDateTime {
    std::chrono::year_month_day date;
    std::chrono::milliseconds timeOfDay{0};
};
LocalDateTime LocalNow();

// Whether the rule pass removes a row with this URL and expiry date: the zone rule, the nine
// name rules and the expiry rule of `filter`, texts compared case-sensitively on the URL as
// stored. The expiry rule counts only a date later than `now` in the same calendar year.
bool RuleRemoves(std::string_view url, std::optional<ExpiryDate> expiry, const StFilter& filter,
                 const LocalDateTime& now);

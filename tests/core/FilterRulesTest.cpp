// The filter's pure rules: the zone of a URL, the name, zone and expiry rules of the rule pass,
// the site-state classes and the two encodings of a filter record.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/FilterRules.h"
#include "jobs/SiteState.h"

namespace {

using namespace std::chrono;

// Pairs a calendar date with the time since midnight; most cases use kJune, and the expiry cases
// pass their own so the millisecond part can move the distance to an expiry date by less than a
// second.
LocalDateTime At(year_month_day date, milliseconds timeOfDay) {
    return LocalDateTime{date, timeOfDay};
}

// Mid-June, ten in the morning.
const LocalDateTime kJune = At(2024y / June / 15, hours(10));

}  // namespace

// The cases pin the zone as the URL's last characters: ".com.au" and ".co.uk" are taken whole, but
// ".net.au" and ".org.uk" give only ".au" and ".uk". "shop.info" gives "info", the last four
// characters without a dot. Case is kept (".COM"), and strings too short for any zone come back
// unchanged ("ab", "").
TEST(FilterRules, ZoneOfAUrlByItsLastCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{{"www.shop.com.au", ".com.au"},
                                                                 {"shop.net.au", ".au"},
                                                                 {"www.shop.co.uk", ".co.uk"},
                                                                 {"shop.org.uk", ".uk"},
                                                                 {"www.shop.de", ".de"},
                                                                 {"www.shop.com", ".com"},
                                                                 {"shop.info", "info"},
                                                                 {"WWW.SHOP.COM", ".COM"},
                                                                 {"ab", "ab"},
                                                                 {"", ""},
                                                                 {"x.au", ".au"},
                                                                 {"com.au", ".au"}};
    // "com.au" has no dot before "com", so it yields ".au" and not ".com.au".
    for (const auto& [url, zone] : cases) {
        EXPECT_EQ(UrlZone(url), zone) << url;
    }
}

// Each case sets one rule on a default StFilter and asks RuleRemoves whether the URL goes. The
// expected answers record exact matching: zone tokens compare with case, "ends with" looks only at
// the first occurrence, and "exactly" compares against the URL with its zone removed.
TEST(FilterRules, EachNameZoneAndExpiryRuleOnItsEdgeCases) {
    struct Case {
        std::string what;
        std::function<void(StFilter&)> set;
        std::string url;
        // An empty text means the row has no date: the loop passes nullopt instead of parsing it.
        std::string expiry;  // as stored; "" for none
        bool removed;
        // Only the expiry cases override this; every other rule ignores the time.
        LocalDateTime now = kJune;
    };
    // Zone lists are written in the execution form: each token keeps its dot and ends in a comma,
    // as in ".com,.co.uk,".
    const auto zone = [](std::string z) { return [z](StFilter& f) { f.Zone = z; }; };
    // A pointer to member lets one helper set any of the text rules (RemoveStart, RemoveEnd,
    // RemoveContain and the rest) to a value.
    const auto text = [](std::string StFilter::*field, std::string value) {
        return [field, value](StFilter& f) { f.*field = value; };
    };
    // The digit rules are int fields, so "on" is stored as 1.
    const auto startDigit = [](StFilter& f) { f.RemoveStartDigit = 1; };
    const auto notStartDigit = [](StFilter& f) { f.RemoveNotStartDigit = 1; };
    const auto expire = [](int days) { return [days](StFilter& f) { f.ExpireMoreThan = days; }; };
    // Leaves the default record, so the "no rule" case shows that a filter with nothing set
    // removes nothing, even for a row that has a date.
    const auto nothing = [](StFilter&) {};

    // Expiry worked numbers, with now at 10:00 on June 15: July 16 is 30 days 14 hours away, which
    // meets a limit of 30 and goes; July 15 is 29 days 14 hours away and stays. From December 1, a
    // date in January of the next year is 45 days away but stays, because only dates in the same
    // calendar year count. With now at 00:00:00.400 on June 15, July 15 is 0.4 s short of 30 days,
    // rounds up to 30, and goes. At .600 it is 0.6 s short and stays.
    const std::vector<Case> cases{
        {"no rule", nothing, "www.anything.com", "2024-12-31", false},
        // Zones: the URL's zone must be one of the tokens exactly.
        {".com keeps .com", zone(".com,"), "www.cars.com", "", false},
        {".com drops .co.uk", zone(".com,"), "www.cars.co.uk", "", true},
        {".com drops .net", zone(".com,"), "cars.net", "", true},
        {"zones compare by case", zone(".com,"), "WWW.CARS.COM", "", true},
        {".com.au keeps .com.au", zone(".com.au,"), "shop.com.au", "", false},
        {".com.au drops .au alone", zone(".com.au,"), "shop.net.au", "", true},
        {".au does not take .com.au", zone(".au,"), "shop.com.au", "", true},
        {".co.uk drops .org.uk", zone(".com,.co.uk,"), "shop.org.uk", "", true},
        {"second token", zone(".com,.co.uk,"), "shop.co.uk", "", false},
        // Starts with digits: after "www." or at the very start.
        {"digit after www.", startDigit, "www.1cars.com", "", true},
        {"digit first", startDigit, "4x4.com", "", true},
        {"digit later", startDigit, "www.cars4u.com", "", false},
        {"digit not after a www. prefix", startDigit, "w1.com", "", false},
        {"no digit", startDigit, "www.cars.com", "", false},
        // Not starts with digits: a leading www. is not skipped.
        {"not-digit: www. then digit", notStartDigit, "www.1cars.com", "", true},
        {"not-digit: digit first", notStartDigit, "4x4.com", "", false},
        {"not-digit: letter", notStartDigit, "cars.com", "", true},
        // Starts with / not starts with.
        {"starts with", text(&StFilter::RemoveStart, "www.car"), "www.cars.com", "", true},
        {"starts with elsewhere", text(&StFilter::RemoveStart, "car"), "www.cars.com", "", false},
        {"starts with by case", text(&StFilter::RemoveStart, "WWW."), "www.cars.com", "", false},
        {"not starts with", text(&StFilter::RemoveNotStart, "www."), "cars.com", "", true},
        {"not starts with, does", text(&StFilter::RemoveNotStart, "www."), "www.cars.com", "",
         false},
        // Ends with: only the first occurrence counts.
        {"ends with", text(&StFilter::RemoveEnd, ".net"), "cars.net", "", true},
        {"ends with, first occurrence earlier", text(&StFilter::RemoveEnd, "ab"), "ab.ab", "",
         false},
        {"ends with .com twice", text(&StFilter::RemoveEnd, "com"), "www.comics.com", "", false},
        {"not ends with", text(&StFilter::RemoveNotEnd, ".com"), "cars.net", "", true},
        {"not ends with, first occurrence earlier", text(&StFilter::RemoveNotEnd, "ab"), "ab.ab",
         "", true},
        {"not ends with, does", text(&StFilter::RemoveNotEnd, ".com"), "cars.com", "", false},
        // Contains / not contains, case-sensitive.
        {"contains", text(&StFilter::RemoveContain, "-"), "used-cars.com", "", true},
        {"contains by case", text(&StFilter::RemoveContain, "Cars"), "cars.com", "", false},
        {"not contains", text(&StFilter::RemoveNotContain, "car"), "bikes.com", "", true},
        {"not contains, does", text(&StFilter::RemoveNotContain, "car"), "www.cars.com", "", false},
        // Is exactly: the URL without its zone.
        {"exactly www.name .com", text(&StFilter::RemoveExactly, "www.cars"), "www.cars.com", "",
         true},
        {"exactly www.name .co.uk", text(&StFilter::RemoveExactly, "www.cars"), "www.cars.co.uk",
         "", true},
        {"exactly www.name .com.au", text(&StFilter::RemoveExactly, "www.cars"), "www.cars.com.au",
         "", true},
        {"exactly www.name vs bare", text(&StFilter::RemoveExactly, "www.cars"), "cars.com", "",
         false},
        {"exactly name vs www.", text(&StFilter::RemoveExactly, "cars"), "www.cars.net", "", false},
        {"exactly name bare", text(&StFilter::RemoveExactly, "cars"), "cars.net", "", true},
        {"exactly longer name", text(&StFilter::RemoveExactly, "cars"), "carsales.net", "", false},
        // Expiry: at least N whole days ahead, this calendar year only.
        {"45 days ahead", expire(30), "a.com", "2024-07-30", true},
        {"30 days and 14 hours", expire(30), "a.com", "2024-07-16", true},
        {"29 days and 14 hours", expire(30), "a.com", "2024-07-15", false},
        {"year end", expire(30), "a.com", "2024-12-31", true},
        {"next year, 45 days ahead", expire(30), "a.com", "2025-01-15", false,
         At(2024y / December / 1, hours(0))},
        {"past", expire(30), "a.com", "2024-01-01", false},
        {"today", expire(1), "a.com", "2024-06-15", false},
        {"no date", expire(1), "a.com", "", false},
        {"not a date", expire(1), "a.com", "2024-02-30", false},
        {"not ISO", expire(1), "a.com", "July 30, 2024", false},
        {"half a second rounds up", expire(30), "a.com", "2024-07-15", true,
         At(2024y / June / 15, milliseconds(400))},
        {"less than half a second short", expire(30), "a.com", "2024-07-15", false,
         At(2024y / June / 15, milliseconds(600))},
        {"expiry beside a name rule that keeps",
         [](StFilter& f) {
             // The zone rule alone keeps a.com, yet the row goes: August 1 is 47 days ahead, past
             // the limit of 10. Any rule that removes is enough.
             f.Zone = ".com,";
             f.ExpireMoreThan = 10;
         },
         "a.com", "2024-08-01", true},
    };
    // Each case starts from a fresh StFilter, so no rule set by an earlier case carries over.
    for (const Case& c : cases) {
        StFilter filter;
        c.set(filter);
        // Texts that are not dates ("2024-02-30", "July 30, 2024") go through ParseExpiryDate, and
        // whatever it returns must leave the row in place.
        const std::optional<ExpiryDate> expiry =
            c.expiry.empty() ? std::nullopt : ParseExpiryDate(c.expiry);
        EXPECT_EQ(RuleRemoves(c.url, expiry, filter, c.now), c.removed) << c.what << ": " << c.url;
    }
}

// Two steps are tested: SiteStateClass turns a fetch result into a class, and SiteStateRemoves
// checks that class against the checked boxes.
TEST(FilterRules, SiteStateClassesAndWhichBoxesRemove) {
    // The default text has a body tag, so a 200 page is not read as a redirect when the redirect
    // box is checked.
    const auto opened = [](int status, std::string text = "<html><body>x</body></html>") {
        PageResult page;
        page.opened = true;
        page.status = status;
        page.text = std::move(text);
        return page;
    };
    // A fetch that never opened: only the error code is set.
    const auto failed = [](int errorCode) {
        PageResult page;
        page.errorCode = errorCode;
        return page;
    };
    struct Case {
        PageResult page;
        int removeStatus;
        bool removed;
    };
    const int kOk = kStateUrlOk;
    const int kNotFound = kStateFileNotFound;
    // Status 307 falls into "any other status", like 204 and 505. That class goes unless "URL ok"
    // is checked, which is why 100 goes under kOk alone. A failure with kErrOther is removed by
    // both "Can't connect" and "file not found".
    const std::vector<Case> cases{
        // Only "URL ok": 200 goes, 404 and 400 stay.
        {opened(200), kOk, true},
        {opened(404), kOk, false},
        {opened(400), kOk, false},
        // Only "file not found": 400 (no box of its own) and 404 go, 200 stays.
        {opened(400), kNotFound, true},
        {opened(404), kNotFound, true},
        {opened(405), kNotFound, true},
        {opened(410), kNotFound, true},
        {opened(200), kNotFound, false},
        // A status no box names goes unless "URL ok" is checked, whatever else is.
        {opened(204), kStateCantFindServer, true},
        {opened(400), kStateCantFindServer | kOk, false},
        {opened(301), kStateUrlRedirect, true},
        {opened(302), kStateUrlRedirect, true},
        {opened(303), kStateUrlRedirect, true},
        {opened(307), kStateUrlRedirect, true},  // not a redirect class: "any other status"
        {opened(301), kOk, false},
        {opened(401), kStatePermissionDenied, true},
        {opened(403), kStatePermissionDenied, true},
        {opened(500), kStateCantFindServer, true},
        {opened(504), kStateCantFindServer, true},
        {opened(505), kStateCantFindServer, true},  // any other status
        {opened(505), kOk, false},
        // With "URL redirect" checked a 200 page is read: no body tag is a redirect.
        {opened(200, "<meta http-equiv=refresh>"), kStateUrlRedirect, true},
        {opened(200, "<HTML><BODY>x"), kStateUrlRedirect, false},
        {opened(200, "<html><body>x"), kStateUrlRedirect | kOk, false},
        {opened(100), kOk, true},
        // Not reached at all.
        {failed(kErrOther), kStateCantConnect, true},
        {failed(kErrOther), kNotFound, true},
        {failed(kErrOther), kStateNameNotResolved | kStateConnectionReset | kOk, false},
        {failed(kErrNameNotResolved), kStateNameNotResolved, true},
        {failed(kErrNameNotResolved), kStateCantConnect, false},
        {failed(kErrCannotConnect), kStateCantConnect, true},
        {failed(kErrCannotConnect), kNotFound, false},
        {failed(kErrConnectionReset), kStateConnectionReset, true},
        {failed(kErrConnectionReset), kStateCantConnect, false},
    };
    for (const Case& c : cases) {
        // The redirect flag comes from the same mask, so the page text is read only when the
        // redirect box is checked. For example, a 200 with "<meta http-equiv=refresh>" and
        // kStateUrlRedirect is classed as a redirect and goes.
        const bool redirectChecked = (c.removeStatus & kStateUrlRedirect) != 0;
        EXPECT_EQ(SiteStateRemoves(SiteStateClass(c.page, redirectChecked), c.removeStatus),
                  c.removed)
            << "opened " << c.page.opened << " status " << c.page.status << " error "
            << c.page.errorCode << " boxes " << c.removeStatus;
    }
    // A fetch broken off by Stop says nothing about the site.
    PageResult stopped = failed(kErrOther);
    // Every box except "URL ok" is checked, including the one that removes any other status, and
    // the stopped fetch is still kept.
    stopped.stopped = true;
    EXPECT_FALSE(SiteStateRemoves(SiteStateClass(stopped, false), kAllStates - kOk));
}

// One set of boxes is encoded two ways. The execution record keeps dotted zones and the engine
// names, with Listed 0. The saved record drops the dots and packs the engines into Listed: here
// engines 1 and 7 give 4 + 256 = 260. In both, RemoveStatus uses bit i for state box i: boxes 0
// and 7 give 1 + 128 = 129.
TEST(FilterEncodings, ExecutionAndSavedRecordsOfTheSameBoxes) {
    FilterChoices choices;
    // Index 0 is .com and index 3 is .co.uk, giving ".com,.co.uk," when run and "com,co.uk," when
    // saved.
    choices.zones = {true, false, false, true, false, false};                 // .com, .co.uk
    choices.listed = {false, true, false, false, false, false, false, true};  // AOL, DMOZ
    choices.states = {true,  false, false, false,
                      false, false, false, true};  // Can't connect, URL ok
    choices.removeStart = "x";
    // The apostrophe is kept as it is in both records, and it must survive the round trip through
    // ChoicesFromSaved.
    choices.removeNotEnd = "it's";
    choices.removeStartDigit = true;
    choices.eliminateRegistered = true;
    choices.expireMoreThan = 30;

    const StFilter run = MakeExecutionFilter(choices);
    EXPECT_EQ(run.Zone, ".com,.co.uk,");
    EXPECT_EQ(run.pStrEngines, (std::vector<std::string>{"AOL", "DMOZ"}));
    EXPECT_EQ(run.nEngines, 2);
    EXPECT_EQ(run.Listed, 0);
    EXPECT_EQ(run.RemoveStatus, 129);

    const StFilter saved = MakeSavedFilter(choices);
    EXPECT_EQ(saved.Zone, "com,co.uk,");
    EXPECT_EQ(saved.Listed, 260);
    EXPECT_TRUE(saved.pStrEngines.empty());
    EXPECT_EQ(saved.nEngines, 0);
    EXPECT_EQ(saved.RemoveStatus, 129);
    for (const StFilter* f : {&run, &saved}) {
        EXPECT_EQ(f->RemoveStart, "x");
        EXPECT_EQ(f->RemoveNotEnd, "it's");
        EXPECT_EQ(f->RemoveStartDigit, 1);
        EXPECT_EQ(f->RemoveNotStartDigit, 0);
        EXPECT_EQ(f->EliminateRegistered, 1);
        EXPECT_EQ(f->ExpireMoreThan, 30);
    }
    // Loaded back, the same boxes and texts.
    EXPECT_EQ(ChoicesFromSaved(saved), choices);
}

// Loading back compares whole tokens, so "com.au," does not also check the ".au" box, even though
// "au" is its last part.
TEST(FilterEncodings, ComAuAloneLoadsBackWithoutAu) {
    FilterChoices choices;
    choices.zones[5] = true;  // .com.au
    const StFilter saved = MakeSavedFilter(choices);
    EXPECT_EQ(saved.Zone, "com.au,");
    const FilterChoices loaded = ChoicesFromSaved(saved);
    EXPECT_EQ(loaded.zones, (std::array<bool, 6>{false, false, false, false, false, true}));

    // Every zone at once, and a list written without the last comma.
    StFilter all;
    // Without a final comma, the last token ("com.au") is still read, and all six boxes come back
    // checked.
    all.Zone = "com,net,org,co.uk,au,com.au";
    EXPECT_EQ(ChoicesFromSaved(all).zones,
              (std::array<bool, 6>{true, true, true, true, true, true}));
}

// HasTableRules and HasNetworkTests choose which stages a run needs. With nothing checked the
// record is empty and neither stage is wanted.
TEST(FilterEncodings, NothingCheckedHandsOverAnEmptyRecord) {
    const StFilter run = MakeExecutionFilter(FilterChoices{});
    EXPECT_EQ(run.Zone, "");
    EXPECT_TRUE(run.pStrEngines.empty());
    EXPECT_EQ(run.nEngines, 0);
    EXPECT_EQ(run.RemoveStatus, 0);
    EXPECT_FALSE(HasTableRules(run));
    EXPECT_FALSE(HasNetworkTests(run));

    // Which stage each kind of rule asks for.
    FilterChoices names;
    // A name rule needs only the rule pass on the table; no network test.
    names.removeNotContain = "a";
    EXPECT_TRUE(HasTableRules(MakeExecutionFilter(names)));
    EXPECT_FALSE(HasNetworkTests(MakeExecutionFilter(names)));
    FilterChoices registered;
    // The registration test is a network test only: it sets no rule for the table pass.
    registered.eliminateRegistered = true;
    EXPECT_FALSE(HasTableRules(MakeExecutionFilter(registered)));
    EXPECT_TRUE(HasNetworkTests(MakeExecutionFilter(registered)));
}

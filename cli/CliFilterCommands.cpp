// filter: the filter over Temp, run as the filter page's EXECUTE! runs it (the rule pass, then
// the network tests, waiting for their batch), saved under a name instead of run, or loaded by
// its name and run.
#include "cli/CliCheckCommands.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/FieldChecks.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "db/DbResult.h"
#include "db/FilterRules.h"

namespace {

// The longest filter name the name dialog takes.
constexpr int kMaxFilterName = 20;

// The names of a row of boxes, in the page's order.
template <typename Box, std::size_t N>
constexpr std::array<std::string_view, N> BoxNames(const std::array<Box, N>& boxes,
                                                   std::string_view Box::*name) {
    // Value-initialised so that every slot is set in a constant expression; slot i takes the
    // member chosen by `name` from box i, so an index into the result is the same index into
    // `boxes`.
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i) {
        names[i] = boxes[i].*name;
    }
    return names;
}
// Computed at compile time: the zone captions are the names --zones accepts and the listed engines
// the names --listed accepts, both checked by CheckNameList in ReadChoices.
constexpr auto kZoneCaptions = BoxNames(kZoneBoxes, &ZoneBox::caption);
constexpr auto kListedEngines = BoxNames(kListedBoxes, &ListedBox::engine);

// A zone as given: ".com" or "com".
std::string ZoneWithDot(std::string_view zone) {
    // Blanks go first, so " com " gives ".com"; ".net" is kept as it is, and an empty item stays
    // empty rather than becoming a lone dot.
    zone = TrimBlanks(zone);
    return zone.empty() || zone.front() == '.' ? std::string(zone) : "." + std::string(zone);
}

// Pairs an option with the FilterChoices text field it fills, so that ReadChoices can check and
// store all seven the same way.
struct TextRule {
    std::string_view option;
    std::string FilterChoices::*field;
};
const std::array<TextRule, 7> kTextRules{
    {{"remove-start", &FilterChoices::removeStart},
     {"remove-end", &FilterChoices::removeEnd},
     {"remove-contain", &FilterChoices::removeContain},
     {"remove-exactly", &FilterChoices::removeExactly},
     {"remove-not-start", &FilterChoices::removeNotStart},
     {"remove-not-end", &FilterChoices::removeNotEnd},
     {"remove-not-contain", &FilterChoices::removeNotContain}}};

// HasRuleOption walks this table, so every entry other than save, load and delete counts as a rule
// that --load and --delete refuse. The entries marked false are the switches read only through
// Has.
constexpr std::array<CliOption, 19> kFilterOptions{{{"zones"},
                                                    {"listed"},
                                                    {"remove-status"},
                                                    {"eliminate-registered", false},
                                                    {"expire-more-than"},
                                                    {"remove-start"},
                                                    {"remove-end"},
                                                    {"remove-contain"},
                                                    {"remove-exactly"},
                                                    {"remove-not-start"},
                                                    {"remove-not-end"},
                                                    {"remove-not-contain"},
                                                    {"remove-start-digit", false},
                                                    {"remove-not-start-digit", false},
                                                    {"in-web-graph", false},
                                                    {"rank-better-than"},
                                                    {"save"},
                                                    {"load"},
                                                    {"delete"}}};

// The filter of the command's options, checked as the filter page checks its fields. The
// message of the first field that fails.
std::optional<std::string> ReadChoices(const CliArgs& args, FilterChoices& choices) {
    if (const auto zones = args.Value("zones")) {
        std::string dotted;
        // Each item with its dot, so that "com" and ".com" name the same box.
        std::string_view rest = *zones;
        // Runs at least once and adds a comma after every item: "com, .net" gives ".com,.net," and
        // an empty value gives ",". The empty last item is passed on with EmptyItem::Skipped.
        while (true) {
            const std::size_t comma = rest.find(',');
            dotted += ZoneWithDot(rest.substr(0, comma)) + ",";
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
        if (auto message =
                CheckNameList(dotted, kZoneCaptions, choices.zones, "zone", EmptyItem::Skipped)) {
            return message;
        }
    }
    if (const auto listed = args.Value("listed")) {
        if (auto message = CheckNameList(*listed, kListedEngines, choices.listed, "engine",
                                         EmptyItem::Skipped)) {
            return message;
        }
    }
    // A number from 0 to kAllStates, turned into the state set by StatesFromMask.
    if (const auto mask = args.Value("remove-status")) {
        int bits = 0;
        if (auto message = CheckInteger(*mask, 0, kAllStates, bits)) {
            return message;
        }
        choices.states = StatesFromMask(bits);
    }
    if (auto message = CheckIntegerOption(args, "expire-more-than", 0, kMaxExpireDays,
                                          choices.expireMoreThan)) {
        return message;
    }
    // Every text field is assigned, with an absent option stored as "", so no value from before
    // survives. Each text is held to kMaxRuleText.
    for (const TextRule& rule : kTextRules) {
        const std::string text = args.ValueOr(rule.option, "");
        if (auto message = CheckLength(text, kMaxRuleText)) {
            return message;
        }
        choices.*rule.field = text;
    }
    // Switches take their value from presence alone; an absent switch sets false.
    choices.removeStartDigit = args.Has("remove-start-digit");
    choices.removeNotStartDigit = args.Has("remove-not-start-digit");
    choices.eliminateRegistered = args.Has("eliminate-registered");
    if (auto message =
            CheckIntegerOption(args, "rank-better-than", 0, kMaxRankRule, choices.rankBetterThan)) {
        return message;
    }
    choices.keepInWebGraph = args.Has("in-web-graph");
    return std::nullopt;
}

// True when any rule option is given. It is used to refuse rules next to --load and --delete.
bool HasRuleOption(const CliArgs& args) {
    return std::any_of(kFilterOptions.begin(), kFilterOptions.end(), [&args](const CliOption& o) {
        return o.name != "save" && o.name != "load" && o.name != "delete" && args.Has(o.name);
    });
}

int RunFilter(CliSession& session, const CliArgs& args) {
    // Every usage check comes before OpenDatabase, so a wrong command line fails without touching
    // the database.
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    if (const auto message = CheckNotBoth(args, "save", "load")) {
        return session.Usage(*message);
    }
    if (args.Has("load") && HasRuleOption(args)) {
        return session.Usage("--load runs the saved rules as they are: give no other rule");
    }
    if (args.Has("delete") && (HasRuleOption(args) || args.Has("save") || args.Has("load"))) {
        return session.Usage("--delete deletes a saved filter: give no other option");
    }
    // A name made only of blanks is refused, and so is one longer than the name dialog's
    // kMaxFilterName (20).
    for (const char* option : {"save", "load", "delete"}) {
        if (const auto name = args.Value(option)) {
            if (TrimBlanks(*name).empty()) {
                return session.Usage("--" + std::string(option) + " needs a filter name");
            }
            if (auto message = CheckLength(*name, kMaxFilterName)) {
                return session.Usage(*message);
            }
        }
    }
    // Still read for --load and --delete, which allow no rule options. With --load the result is
    // replaced by the saved filter; with --delete it is not used.
    FilterChoices choices;
    if (auto message = ReadChoices(args, choices)) {
        return session.Usage(*message);
    }

    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    CVexmoorDoc& doc = session.Doc();
    // Only a missing name gets its own message here; any other result other than DBR_OK has
    // already been reported, so it only becomes exit code 1.
    if (const auto name = args.Value("delete")) {
        const int rc = doc.DeleteFilter(*name);
        if (rc == DBR_NOT_FOUND) {
            return session.Fail("no filter named " + *name);
        }
        // A failure is on stderr already, with its reason.
        return rc == DBR_OK ? kExitOk : kExitFailure;
    }
    // --save stores the rules under the name and stops without running them.
    if (const auto name = args.Value("save")) {
        // Replaces a filter of the same name.
        // A failure is on stderr already, with its reason.
        return doc.SaveFilter(*name, MakeSavedFilter(choices)) == DBR_OK ? kExitOk : kExitFailure;
    }
    // The saved rules replace the empty choices read above, and the filter then runs as if they
    // had been typed.
    if (const auto name = args.Value("load")) {
        const std::unique_ptr<StFilter> saved = doc.LoadFilter(*name);
        if (!saved) {
            return session.Fail("no filter named " + *name);
        }
        choices = ChoicesFromSaved(*saved);
    }

    // Both checks below come before StartFilter, so a filter that cannot work fails before the
    // batch deletes any domain.
    auto filter = std::make_unique<StFilter>(MakeExecutionFilter(choices));
    // Without the web graph's ranks every domain would read as outside it.
    if (HasSignalRules(*filter) && !doc.HasWebGraph()) {
        return session.Fail(
            "the web graph rules need the web graph's domain ranks: none are "
            "imported (signals import FILE --kind cc-domain)");
    }
    // An engine without a listing query would end every thread at its first domain: say so
    // before anything is deleted.
    for (const std::string& engine : filter->pStrEngines) {
        if (!doc.HasListedQuery(engine)) {
            return session.Fail(engine + " has no listing query (set one with: engines " + engine +
                                " --query-listed T)");
        }
    }
    // The lambda moves `filter` out, so it must run only once; it captures by reference, so it
    // must run before RunFilter returns.
    return RunBatch(session, [&filter](CVexmoorDoc& doc) { doc.StartFilter(std::move(filter)); });
}

// Three forms, one per line: run or save rules, run a saved filter, or delete a saved filter.
const auto kCommands = std::to_array<CliCommand>({
    {"filter",
     "filter [--zones .com,.net,.org,.co.uk,.au,.com.au] "
     "[--listed LookSmart,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Yahoo,DMOZ] "
     "[--remove-status MASK] [--eliminate-registered] [--expire-more-than DAYS] "
     "[--in-web-graph] [--rank-better-than N] "
     "[--remove-start T] [--remove-end T] [--remove-contain T] [--remove-exactly T] "
     "[--remove-not-start T] [--remove-not-end T] [--remove-not-contain T] "
     "[--remove-start-digit] [--remove-not-start-digit] [--save NAME]\n"
     "filter --load NAME\n"
     "filter --delete NAME",
     kFilterOptions, RunFilter},
});

}  // namespace

std::span<const CliCommand> FilterCommands() {
    return kCommands;
}

// popularity and backorder-check: the link-popularity measurement of Temp (with the immediate
// deletion below a total) and the backorder service's marks. Each runs the start operation the
// window runs and waits for its batch.
#include "cli/CliCheckCommands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/StJob.h"
#include "app/FieldChecks.h"
#include "cli/CliSession.h"

namespace {

// The engines and directories of the Link Popularity page, in its order: the order in which
// they go into the job record, whatever the order given.
constexpr std::array<std::string_view, 10> kPopularityEngines{
    "MSN",       "Google", "AOL",   "Altavista", "Hotbot",
    "AllTheWeb", "Alexa",  "Yahoo", "DMOZ",      "LookSmart"};
// The boxes the page has checked when it opens.
constexpr std::array<std::string_view, 4> kDefaultEngines{"MSN", "Google", "AllTheWeb", "Yahoo"};

constexpr int kMinThreshold = 1;
constexpr int kMaxThreshold = 2000000000;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

int NoPositional(CliSession& session, const CliArgs& args) {
    if (!args.Positional().empty()) {
        return session.Usage("unexpected argument " + args.Positional().front());
    }
    return kExitOk;
}

// The checked engines from --engines (names in any case, separated by ","; "" or "none" for
// no engine), in the page's order. A message for an unknown name.
std::optional<std::string> ParseEngines(std::string_view list, std::vector<std::string>& engines) {
    std::array<bool, kPopularityEngines.size()> checked{};
    list = Trim(list);
    if (!list.empty() && !EqualsNoCase(list, "none")) {
        while (true) {
            const auto comma = list.find(',');
            const std::string_view name = Trim(list.substr(0, comma));
            const auto known = std::find_if(kPopularityEngines.begin(), kPopularityEngines.end(),
                                            [name](auto e) { return EqualsNoCase(name, e); });
            if (known == kPopularityEngines.end()) {
                std::string choices;
                for (const std::string_view engine : kPopularityEngines) {
                    choices += choices.empty() ? "" : ", ";
                    choices += engine;
                }
                return "unknown engine '" + std::string(name) + "' (one of " + choices + ")";
            }
            checked[static_cast<std::size_t>(known - kPopularityEngines.begin())] = true;
            if (comma == std::string_view::npos) {
                break;
            }
            list.remove_prefix(comma + 1);
        }
    }
    for (std::size_t i = 0; i < kPopularityEngines.size(); ++i) {
        if (checked[i]) {
            engines.emplace_back(kPopularityEngines[i]);
        }
    }
    return std::nullopt;
}

constexpr std::array<CliOption, 4> kPopularityOptions{
    {{"engines"}, {"scope"}, {"delete-below"}, {"backorder", false}}};

int RunPopularity(CliSession& session, const CliArgs& args) {
    if (const int rc = NoPositional(session, args); rc != kExitOk) {
        return rc;
    }
    std::vector<std::string> engines;
    if (const auto list = args.Value("engines")) {
        if (const auto message = ParseEngines(*list, engines)) {
            return session.Usage(*message);
        }
    } else {
        engines.assign(kDefaultEngines.begin(), kDefaultEngines.end());
    }
    const std::string scopeText = args.ValueOr("scope", "all");
    PopularityScope scope = PopularityScope::All;
    if (EqualsNoCase(scopeText, "not-analyzed")) {
        scope = PopularityScope::NotAnalyzed;
    } else if (!EqualsNoCase(scopeText, "all")) {
        return session.Usage("--scope must be all or not-analyzed");
    }
    int threshold = 0;
    const bool deleteBelow = args.Has("delete-below");
    if (deleteBelow) {
        if (const auto message = CheckInteger(*args.Value("delete-below"), kMinThreshold,
                                              kMaxThreshold, threshold)) {
            return session.Usage(*message);
        }
    }
    const bool backorder = args.Has("backorder");
    if (engines.empty()) {
        if (!deleteBelow && !backorder) {
            return session.Usage("nothing to do: give an engine, --delete-below or --backorder");
        }
        if (scope == PopularityScope::NotAnalyzed) {
            return session.Usage("--scope not-analyzed needs an engine");
        }
    }

    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    if (engines.empty() && deleteBelow) {
        // No engine to measure: the rows already below the total go at once.
        session.Doc().DeleteBelowTotal(threshold);
        if (!backorder) {
            return kExitOk;
        }
    }
    auto record = std::make_unique<StJob>();
    record->pStrEngines = std::move(engines);
    record->nEngines = static_cast<int>(record->pStrEngines.size());
    record->bDeleteLess = deleteBelow ? 1 : 0;
    record->nDeleteLess = deleteBelow ? threshold : 1;
    record->bSnapNames = backorder ? 1 : 0;
    record->bSnapCheckOnly = 0;
    session.Doc().StartPopularity(std::move(record), scope);
    return session.WaitForBatch();
}

int RunBackorderCheckCommand(CliSession& session, const CliArgs& args) {
    if (const int rc = NoPositional(session, args); rc != kExitOk) {
        return rc;
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    auto record = std::make_unique<StJob>();
    record->bSnapCheckOnly = 1;
    session.Doc().StartBackorderCheck(std::move(record));
    return session.WaitForBatch();
}

const auto kPopularityCommands = std::to_array<CliCommand>({
    {"popularity",
     "popularity [--engines MSN,Google,...|none] [--scope all|not-analyzed] "
     "[--delete-below N] [--backorder]",
     kPopularityOptions, RunPopularity},
    {"backorder-check", "backorder-check", {}, RunBackorderCheckCommand},
});

}  // namespace

std::span<const CliCommand> PopularityCommands() {
    return kPopularityCommands;
}

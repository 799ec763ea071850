// popularity and backorder-check: the link-popularity measurement of Temp (with the immediate
// deletion below a total) and the backorder service's marks. Each runs the start operation the
// window runs and waits for its batch.
#include "cli/CliCheckCommands.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "jobs/StPopularityJob.h"

namespace {

// The engines and directories of the Link Popularity page, in its order: the order in which
// they go into the job record, whatever the order given.
constexpr const auto& kPopularityEngines = kEngineNames;
// The boxes the page has checked when it opens.
constexpr std::string_view kDefaultEngines = "MSN,Google,AllTheWeb,Yahoo";

constexpr int kMinThreshold = 1;
constexpr int kMaxThreshold = 2000000000;

// The checked engines from --engines (names in any case, separated by ","; "" or "none" for
// no engine), in the page's order. A message for an unknown name.
std::optional<std::string> ParseEngines(std::string_view list, std::vector<std::string>& engines) {
    std::array<bool, kPopularityEngines.size()> checked{};
    if (!TrimBlanks(list).empty() && !EqualsNoCase(TrimBlanks(list), "none")) {
        if (auto message =
                CheckNameList(list, kPopularityEngines, checked, "engine", EmptyItem::Refused)) {
            return message;
        }
    }
    engines = CheckedNames(kPopularityEngines, checked);
    return std::nullopt;
}

constexpr std::array<CliOption, 4> kPopularityOptions{
    {{"engines"}, {"scope"}, {"delete-below"}, {"backorder", false}}};

int RunPopularity(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    std::vector<std::string> engines;
    if (const auto message = ParseEngines(args.ValueOr("engines", kDefaultEngines), engines)) {
        return session.Usage(*message);
    }
    const std::string scopeText = args.ValueOr("scope", "all");
    PopularityScope scope = PopularityScope::All;
    if (EqualsNoCase(scopeText, "not-analyzed")) {
        scope = PopularityScope::NotAnalyzed;
    } else if (!EqualsNoCase(scopeText, "all")) {
        return session.Usage("--scope must be all or not-analyzed");
    }
    int threshold = 0;
    if (const auto message =
            CheckIntegerOption(args, "delete-below", kMinThreshold, kMaxThreshold, threshold)) {
        return session.Usage(*message);
    }
    const bool deleteBelow = args.Has("delete-below");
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
    auto record = std::make_unique<StPopularityJob>();
    record->pStrEngines = std::move(engines);
    record->bDeleteLess = deleteBelow ? 1 : 0;
    record->nDeleteLess = deleteBelow ? threshold : 1;
    record->bSnapNames = backorder ? 1 : 0;
    record->bSnapCheckOnly = 0;
    // No engine to measure: the rows already below the total go at once.
    if (session.Doc().PlanPopularity(*record) != PopularityPlan::Start) {
        return kExitOk;
    }
    return RunBatch(session, [&record, scope](CVexmoorDoc& doc) {
        doc.StartPopularity(std::move(record), scope);
    });
}

int RunBackorderCheckCommand(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    auto record = std::make_unique<StPopularityJob>();
    record->bSnapCheckOnly = 1;
    return RunBatch(session,
                    [&record](CVexmoorDoc& doc) { doc.StartBackorderCheck(std::move(record)); });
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

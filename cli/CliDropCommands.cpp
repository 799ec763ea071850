// import-drops and zone-diff: names about to become free, read from a registry's drop list,
// a drop-catcher's or listing site's export, or from the difference of two daily zone files.
#include "cli/CliCheckCommands.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/CVexmoorDoc.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "jobs/CzdsRules.h"

namespace {

constexpr std::array<CliOption, 1> kImportDropsOptions{{{"format"}}};

int RunImportDrops(CliSession& session, const CliArgs& args) {
    if (args.Positional().size() != 1) {
        return session.Usage("import-drops takes one file or URL");
    }
    const std::optional<DropFormat> format = DropFormatFromName(args.ValueOr("format", "auto"));
    if (!format) {
        return session.Usage("--format must be auto, nask, nominet, iis, dropcatch, csv or list");
    }
    // The import runs as a job: progress on stderr, Ctrl+C stops it with nothing stored.
    const std::string source = args.Positional().front();
    return RunBatch(session, [&](CVexmoorDoc& doc) { doc.StartDropListImport(source, *format); });
}

constexpr std::array<CliOption, 2> kZoneDiffOptions{{{"tld"}, {"added"}}};

int RunZoneDiff(CliSession& session, const CliArgs& args) {
    if (args.Positional().size() != 2) {
        return session.Usage("zone-diff takes two zone files, the older first");
    }
    const std::string addedPath = args.ValueOr("added", "");
    if (args.Has("added") && addedPath.empty()) {
        return session.Usage("--added needs a file name");
    }
    // The database opens before the long read, so that a wrong --db fails at once.
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    return RunBatch(session, [&](CVexmoorDoc& doc) {
        doc.StartZoneDiff(args.Positional()[0], args.Positional()[1], args.ValueOr("tld", ""),
                          addedPath);
    });
}

constexpr std::array<CliOption, 2> kCzdsOptions{{{"tlds"}, {"download-only", false}}};

int RunCzds(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    std::vector<std::string> tlds;
    if (args.Has("tlds")) {
        if (const auto error = ReadTldList(args.ValueOr("tlds", ""), tlds)) {
            return session.Usage("--tlds: " + *error);
        }
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    std::string error;
    if (!session.Doc().StartCzds(tlds, args.Has("download-only"), error)) {
        return session.Fail(error);
    }
    return session.WaitForBatch();
}

constexpr auto kDropCommands = std::to_array<CliCommand>({
    {"import-drops", "import-drops (FILE|URL) [--format auto|nask|nominet|iis|dropcatch|csv|list]",
     kImportDropsOptions, RunImportDrops},
    {"zone-diff", "zone-diff OLD NEW [--tld TLD] [--added FILE]", kZoneDiffOptions, RunZoneDiff},
    {"czds", "czds [--tlds com,net,...] [--download-only]", kCzdsOptions, RunCzds},
});

}  // namespace

std::span<const CliCommand> DropCommands() {
    return kDropCommands;
}

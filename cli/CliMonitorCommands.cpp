// regcheck, update, monitor and export: the registrar check, measuring rows again, and the CSV
// file of a table. Each runs the start operation the window runs and waits for its batch.
#include "cli/CliCheckCommands.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "db/CellText.h"
#include "db/DbResult.h"
#include "jobs/StPopularityJob.h"

namespace {

constexpr std::array<CliOption, 1> kTableOption{{{"table"}}};
constexpr std::array<CliOption, 2> kExportOptions{{{"table"}, {"columns"}}};

int RunRegcheck(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    return RunBatch(session, [](CVexmoorDoc& doc) {
        doc.StartRegistrarCheck(std::make_unique<StPopularityJob>());
    });
}

int RunUpdate(CliSession& session, const CliArgs& args) {
    std::string table;
    std::vector<std::string> domains;
    if (const int rc = TableDomains(session, args, "update", table, domains); rc != kExitOk) {
        return rc;
    }
    return RunBatch(session, [&](CVexmoorDoc& doc) { doc.StartUpdate(table, domains); });
}

int RunMonitor(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    return RunBatch(session, [](CVexmoorDoc& doc) { doc.StartMonitoring(); });
}

int RunExport(CliSession& session, const CliArgs& args) {
    std::string table;
    if (const auto message = CheckRequiredTable(args, "export", table)) {
        return session.Usage(*message);
    }
    if (args.Positional().size() != 1) {
        return session.Usage("export takes one file");
    }
    const std::string& path = args.Positional().front();
    // The 16 columns always, then the other columns asked for.
    std::vector<const ColumnInfo*> extra;
    if (const auto list = args.Value("columns")) {
        if (const auto message = CheckColumnList(*list, extra)) {
            return session.Usage(*message);
        }
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    switch (session.Database().ExportTable(table, path, extra)) {
        case DBR_OK:
            return kExitOk;
        case DBR_FILE_FAILED:
            return session.Fail("cannot write " + path);
        default:
            return session.Fail("cannot read table " + table + "; " + path + " is incomplete");
    }
}

const auto kMonitorCommands = std::to_array<CliCommand>({
    {"regcheck", "regcheck", {}, RunRegcheck},
    {"update", "update --table Temp|Main DOMAIN...", kTableOption, RunUpdate},
    {"monitor", "monitor", {}, RunMonitor},
    {"export", "export --table Temp|Main [--columns C1,C2,...] FILE", kExportOptions, RunExport},
});

}  // namespace

std::span<const CliCommand> MonitorCommands() {
    return kMonitorCommands;
}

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

// update accepts only --table; its domains come from the positional words, which TableDomains
// reads.
constexpr std::array<CliOption, 1> kTableOption{{{"table"}}};
// Each option here takes a value except force, which is declared with false and read only through
// Has, as a switch.
constexpr std::array<CliOption, 4> kExportOptions{
    {{"table"}, {"columns"}, {"format"}, {"force", false}}};

// No positional word is accepted. The registrar check gets a fresh StPopularityJob with its
// default fields.
int RunRegcheck(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    return RunBatch(session, [](CVexmoorDoc& doc) {
        doc.StartRegistrarCheck(std::make_unique<StPopularityJob>());
    });
}

// TableDomains fills both the table and the domain list. They are captured by reference below, so
// they must outlive every use of the lambda.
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

// Every usage check runs before OpenDatabase. A wrong command line exits with Usage's code 2 and
// never opens the database.
int RunExport(CliSession& session, const CliArgs& args) {
    std::string table;
    if (const auto message = CheckRequiredTable(args, "export", table)) {
        return session.Usage(*message);
    }
    // The one positional word is the target file. Zero words or two words are both refused.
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
    ExportOptions options;
    options.replace = args.Has("force");
    // The comparison is case-sensitive, unlike --scope in popularity. "--format RFC4180" is
    // refused, and "classic" leaves options.format as ExportOptions sets it.
    const std::string format = args.ValueOr("format", "classic");
    if (format == "rfc4180") {
        options.format = CsvFormat::kRfc4180;
    } else if (format != "classic") {
        return session.Usage("--format must be classic or rfc4180");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    // Any result without its own message, such as a failed table read, is reported as the file not
    // being written.
    switch (session.Doc().ExportTable(table, path, extra, options)) {
        case DBR_OK:
            return kExitOk;
        case DBR_FILE_FAILED:
            return session.Fail("cannot write " + path);
        case DBR_TARGET_EXISTS:
            return session.Fail(path + " exists; --force replaces it");
        case DBR_TARGET_IS_DATABASE:
            return session.Fail(path + " is a database; an export never replaces one");
        default:
            return session.Fail("cannot read table " + table + "; " + path + " was not written");
    }
}

// Each entry holds the name, the usage line, the accepted options and the handler. regcheck and
// monitor declare no options.
const auto kMonitorCommands = std::to_array<CliCommand>({
    {"regcheck", "regcheck", {}, RunRegcheck},
    {"update", "update --table Temp|Main DOMAIN...", kTableOption, RunUpdate},
    {"monitor", "monitor", {}, RunMonitor},
    {"export",
     "export --table Temp|Main [--columns C1,C2,...] [--format classic|rfc4180] [--force] FILE",
     kExportOptions, RunExport},
});

}  // namespace

std::span<const CliCommand> MonitorCommands() {
    return kMonitorCommands;
}

// rdap: the registry check of the Managing Domains page, and the refresh of its bootstrap file.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCheckCommands.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "db/ColumnCatalogue.h"
#include "db/DbResult.h"
#include "db/GridValues.h"

namespace {

// Three of these options are switches. refresh-bootstrap selects a separate path that accepts none
// of the others.
constexpr std::array<CliOption, 5> kRdapOptions{
    {{"table"}, {"scope"}, {"no-dns", false}, {"details", false}, {"refresh-bootstrap", false}}};

// Refuses every other rdap option by name. For example, "rdap --refresh-bootstrap --table Main"
// prints "--refresh-bootstrap takes no --table" and exits with 2.
int RunRefresh(CliSession& session, const CliArgs& args) {
    for (const char* other : {"table", "scope", "no-dns", "details"}) {
        if (args.Has(other)) {
            return session.Usage(std::string("--refresh-bootstrap takes no --") + other);
        }
    }
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    std::string message;
    // A negative result is a failure, and its message goes to stderr. Otherwise the same message
    // is the command's answer on stdout.
    const int result = session.Doc().RefreshRdapBootstrap(message);
    if (result < 0) {
        return session.Fail(message);
    }
    session.Out() << message << '\n';
    return kExitOk;
}

// "DOMAIN<TAB>Status<TAB>Expires<TAB>Created<TAB>Registrar" for each domain asked about, or a
// count by status for a table.
void Report(CliSession& session, const std::string& table, const std::vector<std::string>& given) {
    std::ostream& out = session.Out();
    // Names given on the command line are reported one line each, in the order given.
    if (!given.empty()) {
        // The facts of names that are no row of the table are read from the facts table alone.
        for (const std::string& domain : given) {
            std::optional<RegistryFacts> facts;
            session.Doc().ListFacts(domain, facts);
            out << domain;
            if (facts) {
                out << '\t' << facts->Status << '\t' << facts->Expires << '\t' << facts->Created
                    << '\t' << facts->Registrar << '\n';
            } else {
                // A name without facts still gets four tabs. Every line therefore has five fields,
                // and the columns stay aligned.
                out << "\t\t\t\t\n";
            }
        }
        return;
    }
    // For a whole table only the Status column is read. A value that is not text is counted as
    // "not checked".
    const std::array<const ColumnInfo*, 1> columns = {FindColumn("Status")};
    GridValues rows(static_cast<int>(columns.size()));
    session.Doc().ListTable(table, columns, nullptr, true, rows);
    // std::map orders the statuses by their text, so the summary lists them alphabetically.
    std::map<std::string, int> counts;
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        const CellValue status = rows.Value(row, 0);
        ++counts[status.kind == CellValue::Kind::Text ? std::string(status.text) : "not checked"];
    }
    out << rows.RowCount() << " domains in " << table << ":";
    // The first pair follows the colon after one space, and later pairs follow ", ". This gives,
    // for example, "12 domains in Main: 4 X, 8 not checked".
    const char* separator = " ";
    for (const auto& [status, count] : counts) {
        out << separator << count << ' ' << status;
        separator = ", ";
    }
    out << '\n';
}

int RunRdap(CliSession& session, const CliArgs& args) {
    // Checked before CheckTableScope, so the refresh path never parses table or scope.
    if (args.Has("refresh-bootstrap")) {
        return RunRefresh(session, args);
    }
    RegistryCheckRequest request;
    if (const auto message = CheckTableScope(args, request)) {
        return session.Usage(*message);
    }
    std::vector<std::string> given;
    for (const std::string& domain : args.Positional()) {
        // Names are trimmed and lowercased before the check, so "  Example.COM " is asked about as
        // "example.com". A blank word is refused.
        const std::string name = LowerCase(TrimBlanks(domain));
        if (name.empty()) {
            return session.Usage("an empty domain name");
        }
        given.push_back(name);
    }
    // Giving domains already selects the Selected scope, so an explicit --scope would contradict
    // it.
    if (!given.empty() && args.Has("scope")) {
        return session.Usage("--scope and DOMAIN... cannot be used together");
    }
    if (!given.empty()) {
        request.scope = RegistryScope::Selected;
    }
    request.selected = given;
    request.dnsScreen = !args.Has("no-dns");
    request.details = args.Has("details");
    // The report is printed only when the check ended with kExitOk. Otherwise its exit code is
    // returned unchanged.
    if (const int rc =
            RunTableCheck(session, request.table, request.scope == RegistryScope::Unchecked,
                          [&request](CVexmoorDoc& doc, std::string& error) {
                              return doc.StartRegistryCheck(request, error);
                          });
        rc != kExitOk) {
        return rc;
    }
    Report(session, request.table, given);
    return kExitOk;
}

const auto kRegistryCommands = std::to_array<CliCommand>({
    {"rdap",
     "rdap [--table Temp|Main] [--scope all|unchecked] [--no-dns] [--details] [DOMAIN...]\n"
     "rdap --refresh-bootstrap",
     kRdapOptions, RunRdap},
});

}  // namespace

std::span<const CliCommand> RegistryCommands() {
    return kRegistryCommands;
}

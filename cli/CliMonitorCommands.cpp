// regcheck, update, monitor and export: the registrar check, measuring rows again, and the CSV
// file of a table. Each runs the start operation the window runs and waits for its batch.
#include "cli/CliCheckCommands.h"

#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/StJob.h"
#include "cli/CliSession.h"
#include "db/CellText.h"
#include "db/DbResult.h"

namespace {

constexpr std::array<CliOption, 1> kTableOption{{{"table"}}};

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// "Temp" or "Main" (any case) from --table, which the command needs; a usage error otherwise.
std::optional<std::string> RequiredTable(CliSession& session, const CliArgs& args,
                                         std::string_view command, int& rc) {
    const auto value = args.Value("table");
    if (!value) {
        rc = session.Usage(std::string(command) + " needs --table Temp or --table Main");
        return std::nullopt;
    }
    for (const char* table : {"Temp", "Main"}) {
        if (LowerCase(*value) == LowerCase(table)) {
            return std::string(table);
        }
    }
    rc = session.Usage("--table must be Temp or Main");
    return std::nullopt;
}

int NoPositional(CliSession& session, const CliArgs& args) {
    if (!args.Positional().empty()) {
        return session.Usage("unexpected argument " + args.Positional().front());
    }
    return kExitOk;
}

// The domains as the table stores them (the database compares URLs without regard to case),
// each once. Fails unless every domain is a row of the table: all of them are measured or none.
int StoredDomains(CliSession& session, const std::string& table,
                  const std::vector<std::string>& given, std::vector<std::string>& stored) {
    std::vector<GridRow> rows;
    if (session.Database().FillGrid(table, rows, "URL") != DBR_OK) {
        return session.Fail("cannot read table " + table);
    }
    std::unordered_map<std::string, std::string> byKey;
    for (const GridRow& row : rows) {
        if (!row.empty()) {
            byKey.emplace(LowerCase(row.front()), row.front());
        }
    }
    std::string missing;
    std::unordered_set<std::string> taken;
    for (const std::string& domain : given) {
        const auto it = byKey.find(LowerCase(domain));
        if (it == byKey.end()) {
            missing += missing.empty() ? domain : ", " + domain;
        } else if (taken.insert(it->first).second) {
            stored.push_back(it->second);
        }
    }
    if (!missing.empty()) {
        return session.Fail("not in " + table + ": " + missing);
    }
    return kExitOk;
}

int RunRegcheck(CliSession& session, const CliArgs& args) {
    if (const int rc = NoPositional(session, args); rc != kExitOk) {
        return rc;
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    session.Doc().StartRegistrarCheck(std::make_unique<StJob>());
    return session.WaitForBatch();
}

int RunUpdate(CliSession& session, const CliArgs& args) {
    int rc = kExitOk;
    const auto table = RequiredTable(session, args, "update", rc);
    if (!table) {
        return rc;
    }
    if (args.Positional().empty()) {
        return session.Usage("update needs at least one domain");
    }
    if (rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    std::vector<std::string> domains;
    if (rc = StoredDomains(session, *table, args.Positional(), domains); rc != kExitOk) {
        return rc;
    }
    session.Doc().StartUpdate(*table, domains);
    return session.WaitForBatch();
}

int RunMonitor(CliSession& session, const CliArgs& args) {
    if (const int rc = NoPositional(session, args); rc != kExitOk) {
        return rc;
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    session.Doc().StartMonitoring();
    return session.WaitForBatch();
}

int RunExport(CliSession& session, const CliArgs& args) {
    int rc = kExitOk;
    const auto table = RequiredTable(session, args, "export", rc);
    if (!table) {
        return rc;
    }
    if (args.Positional().size() != 1) {
        return session.Usage("export takes one file");
    }
    const std::string& path = args.Positional().front();
    if (rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    switch (session.Database().ExportTable(*table, kColumnList16, path)) {
        case DBR_OK:
            return kExitOk;
        case DBR_FILE_FAILED:
            return session.Fail("cannot write " + path);
        default:
            return session.Fail("cannot read table " + *table + "; " + path + " is incomplete");
    }
}

const auto kMonitorCommands = std::to_array<CliCommand>({
    {"regcheck", "regcheck", {}, RunRegcheck},
    {"update", "update --table Temp|Main DOMAIN...", kTableOption, RunUpdate},
    {"monitor", "monitor", {}, RunMonitor},
    {"export", "export --table Temp|Main FILE", kTableOption, RunExport},
});

}  // namespace

std::span<const CliCommand> MonitorCommands() {
    return kMonitorCommands;
}

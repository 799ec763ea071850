// kestrova-cli signals: the link-signal lists of the install folder (import, status);
// kestrova-cli archive: the web archive's history of domains; kestrova-cli history: the kept
// measurements of a monitored domain.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/InstallFolder.h"
#include "app/SignalsUpdate.h"
#include "cli/CliCheckCommands.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "db/CDomainDatabase.h"
#include "db/CsvText.h"
#include "db/SignalsStore.h"
#include "jobs/RateLimiter.h"
#include "jobs/ServicesConfig.h"

#include <nlohmann/json.hpp>

namespace {

// --kind is the only option signals accepts; RunSignals checks its value.
constexpr std::array<CliOption, 1> kSignalsOptions{{{"kind"}}};

// Decimal megabytes with one decimal place: 1,500,000 bytes gives "1.5 MB". Even the largest
// 64-bit count fits in the 32-byte buffer.
std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Writes a header row, then one tab-separated row per import record the store holds. With no
// records only the header is written, and the exit code is always 0.
int RunSignalsStatus(CliSession& session, SignalsStore& store) {
    std::ostream& out = session.Out();
    out << "kind\trows\tnames\tbad lines\timported\tpublished\tsource\n";
    for (const SignalImportRecord& record : store.Imports()) {
        out << SignalKindName(record.kind) << '\t' << record.rows << '\t' << record.names << '\t'
            << record.badLines << '\t' << record.importedAt << '\t' << record.published << '\t'
            << record.source << '\n';
    }
    return kExitOk;
}

int RunSignalsImport(CliSession& session, SignalsStore& store, const std::string& source,
                     std::optional<SignalKind> kind) {
    // Downloads wait for their host's turn at the shared limiter, as every request does.
    const ServicesConfig services = LoadServicesConfig(g_strInstallPath + "/services.ini");
    // The default per-minute rate from services.ini is set on the limiter before any download
    // starts.
    RateLimiter::Shared().SetDefaultRate(services.DefaultPerMinute);
    return session.RunStoppable([&](const std::function<bool()>& stopRequested) {
        SignalsUpdateRequest request = MakeSignalsRequest(services, source, kind);
        // last starts at now, so the first progress line appears only after 500 ms. A quick import
        // writes none, and then no closing newline either.
        auto last = std::chrono::steady_clock::now();
        bool shown = false;
        request.progress = [&](const char* phase, std::uint64_t done, std::uint64_t total) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= std::chrono::milliseconds(500)) {
                last = now;
                shown = true;
                // '\r' rewrites the same stderr line each time, and the trailing spaces cover what
                // is left of a longer earlier line. With total 120 MB and 30 MB done, the line
                // reads "30.0 MB of 120.0 MB (25%)".
                std::cerr << '\r' << phase << ": " << Megabytes(done);
                if (total > 0) {
                    std::cerr << " of " << Megabytes(total) << " (" << (100 * done / total) << "%)";
                }
                std::cerr << "   " << std::flush;
            }
            // Returns false once a stop has been asked for, which is how SIGINT, SIGTERM or SIGHUP
            // reaches UpdateSignals.
            return !stopRequested();
        };
        const SignalsUpdateResult result = UpdateSignals(store, request);
        // Ends the rewritten progress line, so the output that follows starts on a line of its
        // own.
        if (shown) {
            std::cerr << '\n';
        }
        // The release is printed before the ok check, so it shows even when the import failed.
        if (!result.release.empty()) {
            session.Out() << "web graph release " << result.release << '\n';
        }
        if (!result.ok) {
            return session.Fail(result.error);
        }
        const SignalImportRecord& record = result.record;
        // When nothing changed, record describes the import already stored.
        if (result.notModified) {
            session.Out() << "not modified since the last import (" << SignalKindName(record.kind)
                          << ", " << record.rows << " rows)\n";
            return kExitOk;
        }
        session.Out() << "imported " << record.rows << " rows as " << SignalKindName(record.kind)
                      << " (" << record.names << " names";
        if (record.badLines > 0) {
            session.Out() << ", " << record.badLines << " lines skipped";
        }
        session.Out() << ")\n";
        return kExitOk;
    });
}

// Every argument check comes before OpenInstallFolder, so a usage error touches no file. --kind is
// lowercased before the lookup, so "Tranco" is accepted, while the error message echoes the name
// as typed.
int RunSignals(CliSession& session, const CliArgs& args) {
    const auto& positional = args.Positional();
    if (positional.empty()) {
        return session.Usage("signals needs import or status");
    }
    std::optional<SignalKind> kind;
    if (const auto name = args.Value("kind")) {
        kind = SignalKindFromName(LowerCase(*name));
        if (!kind) {
            return session.Usage("unknown kind '" + *name +
                                 "' (one of cc-domain, cc-host, tranco, majestic)");
        }
    }
    const std::string& verb = positional.front();
    if (verb == "status") {
        // status accepts neither an extra word nor --kind; import accepts at most one word after
        // the verb.
        if (positional.size() != 1 || kind) {
            return session.Usage("signals status takes no arguments");
        }
    } else if (verb == "import") {
        if (positional.size() > 2) {
            return session.Usage("signals import takes one file or URL");
        }
    } else {
        return session.Usage("unknown signals command '" + verb + "'");
    }
    if (const int rc = session.OpenInstallFolder(); rc != kExitOk) {
        return rc;
    }
    SignalsStore store(SignalsStore::FolderIn(g_strInstallPath));
    std::string error;
    if (!store.Open(error)) {
        return session.Fail(error);
    }
    if (verb == "status") {
        return RunSignalsStatus(session, store);
    }
    // With no FILE or URL given, an empty source is passed on.
    return RunSignalsImport(session, store, positional.size() > 1 ? positional[1] : "", kind);
}

constexpr std::array<CliOption, 2> kArchiveOptions{{{"table"}, {"scope"}}};

// CheckTableScope fills the table and scope from the options, or returns the usage message for a
// bad value. Listed domains replace any scope with Selected, and StoredDomains resolves them from
// the chosen table into request.selected.
int RunArchive(CliSession& session, const CliArgs& args) {
    ArchiveCheckRequest request;
    if (const auto message = CheckTableScope(args, request)) {
        return session.Usage(*message);
    }
    if (args.Has("scope") && !args.Positional().empty()) {
        return session.Usage("--scope and DOMAIN... cannot be used together");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    if (!args.Positional().empty()) {
        request.scope = ArchiveScope::Selected;
        if (const int rc =
                StoredDomains(session, request.table, args.Positional(), request.selected);
            rc != kExitOk) {
            return rc;
        }
    }
    return RunTableCheck(session, request.table, request.scope == ArchiveScope::Unchecked,
                         [&request](CVexmoorDoc& doc, std::string& error) {
                             return doc.StartArchiveCheck(request, error);
                         });
}

constexpr std::array<CliOption, 1> kHistoryOptions{{{"format"}}};
// ExpiryDate, Status and the archive's five fields, between the counts and the ranks.
constexpr std::size_t kFactFields = 7;

int RunHistory(CliSession& session, const CliArgs& args) {
    if (args.Positional().size() != 1) {
        return session.Usage("history takes one domain");
    }
    // The format is lowercased, so "CSV" is accepted.
    const std::string format = LowerCase(args.ValueOr("format", "text"));
    if (format != "text" && format != "csv" && format != "json") {
        return session.Usage("--format must be text, csv or json");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    const std::string& domain = args.Positional().front();
    std::vector<std::string> stored;
    // The domain is looked up in Main, and the stored spelling from StoredDomains is what
    // GetHistory reads.
    if (const int rc = StoredDomains(session, "Main", {domain}, stored); rc != kExitOk) {
        return rc;
    }
    std::vector<HistoryRow> rows;
    std::string error;
    if (!session.Doc().GetHistory(stored.front(), rows, error)) {
        return session.Fail("cannot read the history of " + domain + ": " + error);
    }
    // Column order is Taken, the counts, the seven facts, then the ranks. The fields lambda yields
    // values in the same order, so values[i] belongs under header[i].
    std::vector<std::string> header{"Taken"};
    header.insert(header.end(), kHistoryCounts.begin(), kHistoryCounts.end());
    for (const char* name : {"ExpiryDate", "Status", "ArchiveCaptures", "ArchiveFirst",
                             "ArchiveLast", "ArchiveLastOk", "ArchiveYears"}) {
        header.emplace_back(name);
    }
    header.insert(header.end(), kHistoryRanks.begin(), kHistoryRanks.end());
    const auto fields = [](const HistoryRow& row) {
        std::vector<std::string> out{row.taken};
        for (const std::int64_t count : row.counts) {
            // A negative count becomes an empty field: empty in text and CSV, null in JSON.
            out.push_back(count < 0 ? std::string() : std::to_string(count));
        }
        out.push_back(row.expiryDate);
        out.push_back(row.status);
        out.push_back(row.archiveCaptures ? std::to_string(*row.archiveCaptures) : "");
        out.push_back(row.archiveFirst);
        out.push_back(row.archiveLast);
        out.push_back(row.archiveLastOk);
        out.push_back(row.archiveYears);
        for (const auto& rank : row.ranks) {
            out.push_back(rank ? std::to_string(*rank) : "");
        }
        return out;
    };
    std::ostream& out = session.Out();
    if (format == "json") {
        nlohmann::json list = nlohmann::json::array();
        for (const HistoryRow& row : rows) {
            const std::vector<std::string> values = fields(row);
            nlohmann::json item = nlohmann::json::object();
            // With three counts, indexes 1–3 are counts, 4 and 5 are ExpiryDate and Status, 6 is
            // ArchiveCaptures, 7–10 are archive text, and ranks start at 11 (greater than 3 + 7).
            for (std::size_t i = 0; i < header.size(); ++i) {
                // The counts, ArchiveCaptures after ExpiryDate and Status, and the ranks.
                const bool number = (i >= 1 && i <= kHistoryCounts.size()) ||
                                    i == kHistoryCounts.size() + 3 ||
                                    i > kHistoryCounts.size() + kFactFields;
                // Empty values become null before the number check, so stoll never receives an
                // empty string.
                if (values[i].empty()) {
                    item[header[i]] = nullptr;
                } else if (number) {
                    item[header[i]] = std::stoll(values[i]);
                } else {
                    item[header[i]] = values[i];
                }
            }
            list.push_back(std::move(item));
        }
        // The array is indented two spaces; a domain with no history prints "[]".
        out << list.dump(2) << '\n';
        return kExitOk;
    }
    // CSV joins fields with commas, passes each value through NeutraliseFormula and
    // AppendCsvField, and ends lines with CRLF. Text joins raw values with tabs and ends lines
    // with LF.
    const auto line = [&](const std::vector<std::string>& values) {
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                text += format == "csv" ? "," : "\t";
            }
            if (format == "csv") {
                AppendCsvField(text, NeutraliseFormula(values[i]));
            } else {
                text += values[i];
            }
        }
        out << text << (format == "csv" ? "\r\n" : "\n");
    };
    // The header row is written even when there are no history rows.
    line(header);
    for (const HistoryRow& row : rows) {
        line(fields(row));
    }
    return kExitOk;
}

// Each entry gives the command's name, the usage text that Usage shows, its accepted options and
// its handler.
const auto kSignalsCommands = std::to_array<CliCommand>({
    {"signals",
     "signals import [FILE|URL] [--kind cc-domain|cc-host|tranco|majestic]\n"
     "signals status",
     kSignalsOptions, RunSignals},
    {"archive", "archive [--table Temp|Main] [--scope all|unchecked] [DOMAIN...]", kArchiveOptions,
     RunArchive},
    {"history", "history DOMAIN [--format text|csv|json]", kHistoryOptions, RunHistory},
});

}  // namespace

// The span views the static table, which lasts for the whole program.
std::span<const CliCommand> SignalsCommands() {
    return kSignalsCommands;
}

// kestrova-cli signals: the link-signal lists of the install folder (import, status).

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/InstallFolder.h"
#include "app/SignalsUpdate.h"
#include "cli/CliCheckCommands.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliSession.h"
#include "db/SignalsStore.h"

namespace {

constexpr std::array<CliOption, 1> kSignalsOptions{{{"kind"}}};

std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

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
    return session.RunStoppable([&](const std::function<bool()>& stopRequested) {
        SignalsUpdateRequest request;
        request.source = source;
        request.kind = kind;
        auto last = std::chrono::steady_clock::now();
        bool shown = false;
        request.progress = [&](const char* phase, std::uint64_t done, std::uint64_t total) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= std::chrono::milliseconds(500)) {
                last = now;
                shown = true;
                std::cerr << '\r' << phase << ": " << Megabytes(done);
                if (total > 0) {
                    std::cerr << " of " << Megabytes(total) << " (" << (100 * done / total) << "%)";
                }
                std::cerr << "   " << std::flush;
            }
            return !stopRequested();
        };
        const SignalsUpdateResult result = UpdateSignals(store, request);
        if (shown) {
            std::cerr << '\n';
        }
        if (!result.ok) {
            return session.Fail(result.error);
        }
        const SignalImportRecord& record = result.record;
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
        if (positional.size() != 1 || kind) {
            return session.Usage("signals status takes no arguments");
        }
    } else if (verb == "import") {
        if (positional.size() != 2) {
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
    return RunSignalsImport(session, store, positional[1], kind);
}

const auto kSignalsCommands = std::to_array<CliCommand>({
    {"signals",
     "signals import (FILE|URL) [--kind cc-domain|cc-host|tranco|majestic]\n"
     "signals status",
     kSignalsOptions, RunSignals},
});

}  // namespace

std::span<const CliCommand> SignalsCommands() {
    return kSignalsCommands;
}

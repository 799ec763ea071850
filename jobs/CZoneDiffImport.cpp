/*
 * Diffs two zone files of a TLD and queues the names that left, in one piece. RunDiff hands
 * ZoneDiff::Run a stop flag and a progress callback. The callback turns bytes read into
 * thousandths, reports only the increase and raises the flag once the job is stopped. After a good
 * diff, the names that came in may be written to a file. Then the commands are queued, progress is
 * topped up, and counts are reported.
 */
#include "jobs/CZoneDiffImport.h"

#include <fstream>

#include "jobs/DropCommands.h"
#include "jobs/StZoneDiff.h"
#include "jobs/ZoneDiff.h"

void CZoneDiffImport::DoJob() {
    if (const StZoneDiff* request = Record<StZoneDiff>(); request != nullptr) {
        RunDiff(*request, kSteps);
    }
}

bool CZoneDiffImport::RunDiff(const StZoneDiff& request, int steps) {
    // Starts from the job's stop state; the progress callback raises it later, so the diff can
    // break off between reads.
    std::atomic<bool> stop{Stopped()};
    int shown = 0;  // thousandths of both files reported as progress
    ZoneDiffOptions options;
    options.tld = request.tld;
    options.listAdded = !request.addedPath.empty();
    options.stop = &stop;
    options.progress = [&](std::uint64_t read, std::uint64_t total) {
        if (Stopped()) {
            stop = true;
        }
        // Bytes read scaled to kSteps and capped there: 250 of 1000 bytes gives 250, and a total
        // of 0 gives 0.
        const int now =
            total == 0 ? 0
                       : static_cast<int>(std::min<std::uint64_t>(kSteps, read * kSteps / total));
        if (now > shown) {
            StepProgress(now - shown);
            shown = now;
        }
    };
    const ZoneDiffResult diff = ZoneDiff::Run(request.oldPath, request.newPath, options);
    if (diff.stopped || Stopped()) {
        return false;
    }
    if (!diff.ok) {
        ReportFailure(diff.error.empty() ? "the zone diff failed" : diff.error);
        return false;
    }
    if (diff.newNames == 0 && diff.oldNames > 0) {
        // An empty or cut download would make every name look gone.
        ReportFailure(request.newPath + " delegates no names: not a zone file of ." + diff.tld);
        return false;
    }
    if (!request.addedPath.empty()) {
        // Truncated first, so a file from an earlier run holds only this diff's names.
        std::ofstream added(request.addedPath, std::ios::binary | std::ios::trunc);
        for (const std::string& name : diff.added) {
            added << name << '\n';
        }
        if (!added.flush()) {
            ReportFailure("cannot write " + request.addedPath);
            return false;
        }
    }
    const std::string leftZone = ZoneFileDate(request.newPath);
    // When queuing fails, nothing is reported and the result is false.
    if (!PushStrStackAll(ZoneDiffCommands(diff, leftZone))) {
        return false;
    }
    // Completes progress when the callback stopped short: at 998 shown, 2 more steps.
    if (shown < steps) {
        StepProgress(steps - shown);
    }
    Report("zone ." + diff.tld + ": " + std::to_string(diff.oldNames) + " names before, " +
           std::to_string(diff.newNames) + " after; " + std::to_string(diff.removed.size()) +
           " left the zone on " + leftZone + ", " + std::to_string(diff.addedCount) + " came in");
    return true;
}

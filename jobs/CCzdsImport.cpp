/*
 * Signs in to the zone-file service through CzdsClient, picks the zone links the request wants,
 * downloads each chosen zone and, unless downloadOnly is set, diffs the two newest kept files of
 * its TLD with RunDiff. Progress is a fixed budget of kSteps: kListSteps for the list, then an
 * equal share per zone split between fetch and diff, with any rounding remainder given at the end.
 * A per-TLD marker file records the newest file last diffed, so the same pair is not compared
 * twice.
 */
#include "jobs/CCzdsImport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "base/FileSteps.h"
#include "jobs/CzdsClient.h"
#include "jobs/CzdsRules.h"
#include "jobs/StCzdsRequest.h"

namespace {

// Progress given to the sign-in and the list of zones.
constexpr int kListSteps = 10;

// The first line of the file without its newline, or empty when the file is missing or empty.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

void CCzdsImport::DoJob() {
    const StCzdsRequest* request = Record<StCzdsRequest>();
    if (request == nullptr) {
        return;
    }
    CInternetSession session(MakeSessionOptions(1000, 1000));
    CzdsClient client(session, request->settings, &m_pBatch->stopped);
    // No list means sign-in or listing failed; the failure is reported unless a stop caused it.
    const std::optional<std::vector<std::string>> links = client.ZoneLinks();
    if (!links) {
        if (!Stopped()) {
            ReportFailure(client.Error());
        }
        return;
    }
    std::vector<std::pair<std::string, std::string>> chosen;  // TLD, link
    for (const std::string& link : *links) {
        const std::string tld = CzdsLinkTld(link);
        // An empty tlds list takes every zone the account is approved for.
        const bool wanted =
            request->tlds.empty() ||
            std::find(request->tlds.begin(), request->tlds.end(), tld) != request->tlds.end();
        // Links whose TLD cannot be read are skipped, and only the first link of each TLD is kept.
        if (!tld.empty() && wanted &&
            std::none_of(chosen.begin(), chosen.end(),
                         [&](const auto& c) { return c.first == tld; })) {
            chosen.emplace_back(tld, link);
        }
    }
    // Each requested TLD without a link is reported, and the run goes on with the others.
    for (const std::string& tld : request->tlds) {
        if (std::none_of(chosen.begin(), chosen.end(),
                         [&](const auto& c) { return c.first == tld; })) {
            ReportFailure("the account is not approved for the zone file of ." + tld);
        }
    }
    StepProgress(kListSteps);
    int used = kListSteps;
    // With 7 zones each gets 990 / 7 = 141 steps, 28 of them for the fetch, and the last 3 of the
    // 1000 are given after the loop.
    const int perZone =
        chosen.empty() ? 0 : (kSteps - kListSteps) / static_cast<int>(chosen.size());
    for (const auto& [tld, link] : chosen) {
        if (Stopped()) {
            return;
        }
        const ZoneFetch fetch = client.FetchZone(link, tld, request->zonesFolder, request->today);
        const int fetchSteps = perZone / 5;
        StepProgress(fetchSteps);
        used += perZone;
        switch (fetch.outcome) {
            case ZoneFetch::Outcome::kStopped:
                return;
            case ZoneFetch::Outcome::kFailed:
                ReportFailure(fetch.error);
                if (client.SignInFailed()) {
                    return;  // no other zone could be had either
                }
                StepProgress(perZone - fetchSteps);
                continue;
            case ZoneFetch::Outcome::kDownloaded:
                Report("zone ." + tld + ": downloaded " + fetch.path);
                break;
            case ZoneFetch::Outcome::kUnchanged:
                Report("zone ." + tld + ": unchanged since the last download");
                break;
            case ZoneFetch::Outcome::kAlreadyToday:
                Report("zone ." + tld + ": downloaded today already");
                break;
        }
        const std::vector<std::string> kept = KeptZoneFiles(tld, FileNamesIn(request->zonesFolder));
        // The pair of files last compared: a run that finds nothing new compares nothing again.
        const std::string marker = request->zonesFolder + "/" + tld + ".diffed";
        // The diff is skipped for download-only runs, for a TLD with a single kept file, and when
        // the marker already names the newest file.
        if (request->downloadOnly || kept.size() < 2 || ReadLine(marker) == kept.back()) {
            if (!request->downloadOnly && kept.size() < 2) {
                Report("zone ." + tld + ": one file kept, the diff waits for the next day's");
            }
            StepProgress(perZone - fetchSteps);
            continue;
        }
        StZoneDiff diff;
        diff.oldPath = request->zonesFolder + "/" + kept[kept.size() - 2];
        diff.newPath = request->zonesFolder + "/" + kept.back();
        diff.tld = tld;
        // The marker is written only after a successful diff, so a failed pair is tried again on
        // the next run; a failure not caused by a stop moves on to the next zone.
        if (RunDiff(diff, perZone - fetchSteps)) {
            std::ofstream(marker, std::ios::trunc) << kept.back() << '\n';
        } else if (Stopped()) {
            return;
        }
    }
    // Gives the division remainder, or 990 when no zone was chosen, since perZone is then 0.
    if (used < kSteps) {
        StepProgress(kSteps - used);
    }
}

/*
 * Gives the harvesting jobs their four include and exclude texts and, after a page scan, pushes
 * its commands and may start a page-test sub-job on the scan's found hosts.
 */
#include "jobs/CHarvestJob.h"

HarvestFilters CHarvestJob::Filters() {
    const StHarvestJob& job = Job();
    return HarvestFilters{job.strUrlIncluding, job.strUrlExcluding, job.strPageIncluding,
                          job.strPageExcluding};
}

void CHarvestJob::HandOff(const PageScan& scan) {
    for (const std::string& command : scan.pushes) {
        PushStrStack(command);
    }
    const StHarvestJob& job = Job();
    const bool pageFilter = !job.strPageIncluding.empty() || !job.strPageExcluding.empty();
    // A page test starts only with a page filter set, at least one link, a found text longer than
    // five characters, and no stop; the sub-job receives only the page texts and the found list.
    if (pageFilter && scan.linkCount > 0 && scan.found.size() > 5 && !Stopped()) {
        auto test = std::make_unique<StHarvestJob>();
        test->strPageIncluding = job.strPageIncluding;
        test->strPageExcluding = job.strPageExcluding;
        test->strAddresses = scan.found;
        LaunchSubJob(JobType::PageTest, std::move(test));
    }
}

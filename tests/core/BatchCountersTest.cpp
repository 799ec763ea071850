#include <gtest/gtest.h>

#include <string>

#include "FileText.h"
#include "JobsFixture.h"
#include "base/InstallPath.h"

using BatchCounters = JobsFixture;

// A step total is an estimate: a batch can have done all its steps while a job still runs. A
// start that joins it then begins a new progress total, but the running job stays counted, so
// that its end does not end the batch under the new start's jobs.
TEST_F(BatchCounters, AStartJoiningABatchWhoseStepsAreDoneKeepsItsRunningJobsCounted) {
    doc->AddProgressTotal(2);
    doc->AddJobs(1);
    doc->StepProgress(2);
    ASSERT_TRUE(doc->IsBusy());

    doc->AddProgressTotal(5);
    EXPECT_EQ(doc->ProgressText(), " Progress: 0 %");
    doc->AddJobs(1);
    doc->JobFinished(1);  // the first start's job
    EXPECT_TRUE(doc->IsBusy());
    doc->JobFinished(1);  // the second start's job
    EXPECT_FALSE(doc->IsBusy());

    // Idle again: the next start counts from zero.
    doc->AddProgressTotal(1);
    doc->AddJobs(1);
    doc->JobFinished(1);
    EXPECT_FALSE(doc->IsBusy());
}

// A type the catalogue does not hold is logged and its count taken back: the batch ends, and
// the next search is not refused.
TEST_F(BatchCounters, LaunchingAnUnknownJobTypeTakesItsCountBack) {
    doc->AddJobs(1);
    doc->LaunchJob(static_cast<JobType>(99), {});
    EXPECT_FALSE(doc->IsBusy());
    EXPECT_EQ(doc->LiveJobs(), 0);
    // So does a record that does not fit its type.
    doc->AddJobs(1);
    doc->LaunchJob(JobType::ListingImport, JobRecord(std::make_unique<StHarvestJob>()));
    EXPECT_FALSE(doc->IsBusy());
    const std::string log = ReadFile(g_strInstallPath + "/log.dat");
    EXPECT_NE(log.find("Unknown job type:"), std::string::npos) << log;
    EXPECT_NE(log.find("CDelSiteImport"), std::string::npos) << log;
}

// The batch accounting on its own: no document, thread, socket or file.

#include <gtest/gtest.h>

#include "app/BatchProgress.h"

TEST(BatchProgress, TheLastJobEndsTheBatchOnceAndAsksForTheFlush) {
    BatchProgress batch;
    batch.AddProgressTotal(4);
    batch.AddJobs(2);
    EXPECT_TRUE(batch.IsBusy());
    EXPECT_FALSE(batch.JobFinished(1).ended);
    const ProgressNotice end = batch.JobFinished(1);
    EXPECT_TRUE(end.ended);
    EXPECT_TRUE(end.post);
    EXPECT_EQ(end.text, " Progress: 0 %");
    EXPECT_EQ(end.percent, 0);
    EXPECT_FALSE(batch.IsBusy());
    // A late end of a job of the same batch changes nothing.
    EXPECT_FALSE(batch.JobFinished(1).post);
    EXPECT_FALSE(batch.IsBusy());
}

TEST(BatchProgress, StepsShowTheirPercentAndNeverPassTheTotal) {
    BatchProgress batch;
    const ProgressNotice start = batch.AddProgressTotal(8);
    EXPECT_EQ(start.text, " Progress: 0 %");
    batch.AddJobs(1);
    const struct {
        int steps;
        int percent;
        const char* text;
    } cases[] = {
        {1, 12, " Progress: 12 %"}, {3, 50, " Progress: 50 %"}, {10, 100, " Progress: 100 %"}};
    for (const auto& c : cases) {
        const ProgressNotice notice = batch.StepProgress(c.steps);
        EXPECT_EQ(notice.percent, c.percent) << c.text;
        EXPECT_EQ(notice.text, c.text);
        EXPECT_EQ(batch.Percent(), c.percent);
        EXPECT_FALSE(notice.ended);
    }
    // No total at all: no percent.
    BatchProgress empty;
    const ProgressNotice none = empty.StepProgress(1);
    EXPECT_EQ(none.text, " Progress: ");
    EXPECT_EQ(empty.Percent(), -1);
    EXPECT_EQ(none.percent, 0);
}

// A step total is an estimate: a start that joins a batch whose steps are all done begins a new
// total, but a job still running stays counted.
TEST(BatchProgress, AStartJoiningAFinishedStepTotalKeepsRunningJobsCounted) {
    BatchProgress batch;
    batch.AddProgressTotal(2);
    batch.AddJobs(1);
    batch.StepProgress(2);
    batch.AddProgressTotal(5);
    batch.AddJobs(1);
    EXPECT_FALSE(batch.JobFinished(1).ended);
    EXPECT_TRUE(batch.JobFinished(1).ended);
    // Steps still to come: more steps add to the total, the counts stay.
    batch.AddProgressTotal(4);
    batch.AddJobs(1);
    batch.StepProgress(1);
    EXPECT_FALSE(batch.AddProgressTotal(4).post);
    EXPECT_EQ(batch.StepProgress(0).text, " Progress: 12 %");
}

TEST(BatchProgress, ATakenBackJobLetsTheBatchEnd) {
    BatchProgress batch;
    batch.AddJobs(2);
    batch.JobFinished(1);
    EXPECT_TRUE(batch.TakeBackJob().ended);
    EXPECT_FALSE(batch.IsBusy());
    // Nothing counted: nothing to take back.
    EXPECT_FALSE(batch.TakeBackJob().post);
    EXPECT_FALSE(batch.IsBusy());
}

TEST(BatchProgress, StopCountsEverythingDoneAndLeavesTheBarAlone) {
    BatchProgress batch;
    batch.AddProgressTotal(10);
    batch.AddJobs(3);
    batch.StepProgress(4);
    const ProgressNotice stop = batch.Stop();
    EXPECT_TRUE(stop.ended);
    EXPECT_EQ(stop.text, " Progress: stoped ");
    EXPECT_LT(stop.percent, 0);
    EXPECT_FALSE(batch.IsBusy());
    EXPECT_FALSE(batch.JobFinished(1).post);

    const ProgressNotice reset = batch.Reset();
    EXPECT_EQ(reset.text, " Progress: 0 %");
    EXPECT_EQ(batch.Text(), " Progress: 0 %");
    EXPECT_EQ(batch.Percent(), -1);
}

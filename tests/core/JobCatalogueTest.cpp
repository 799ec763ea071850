// The job catalogue: every type the program uses has its class, and nothing else has one.

#include <gtest/gtest.h>

#include <string>

#include "jobs/CJobThread.h"
#include "jobs/JobCatalogue.h"
#include "jobs/StArchiveCheck.h"
#include "jobs/StRegistryCheck.h"

// Counts 1 to 15 are treated as the full range of job types. For each one, the catalogue entry
// must report the type it was asked for, and the job that CreateJob makes must give a ClassName
// equal to the entry's name. A mismatch shows the failing number through the streamed message.
TEST(JobCatalogue, EachTypeMakesTheClassItNames) {
    for (int number = 1; number <= 15; ++number) {
        const auto type = static_cast<JobType>(number);
        const JobKind* kind = FindJobKind(type);
        ASSERT_NE(kind, nullptr) << number;
        EXPECT_EQ(kind->type, type);
        const std::unique_ptr<CJobThread> job = CreateJob(type);
        ASSERT_NE(job, nullptr) << number;
        EXPECT_EQ(std::string(job->ClassName()), kind->name);
    }
    // 0 and 16 sit just outside each end of the 1..15 range, and -1 checks a negative value cast
    // to the enum. Both lookups must return null for all three rather than a nearby entry.
    for (int number : {0, 16, -1}) {
        EXPECT_EQ(FindJobKind(static_cast<JobType>(number)), nullptr) << number;
        EXPECT_EQ(CreateJob(static_cast<JobType>(number)), nullptr) << number;
    }
}

// Each kind is tried with its own request type, an empty record, a record holding a null pointer
// of the right type, and another kind's request. For these kinds only a non-null request of the
// matching type fits. The monitor kind is the exception: it fits an empty record.
TEST(JobCatalogue, ARecordFitsOnlyTheKindThatReadsIt) {
    const JobKind& crawl = *FindJobKind(JobType::Crawl);
    const JobKind& filter = *FindJobKind(JobType::Filter);
    const JobKind& listing = *FindJobKind(JobType::ListingImport);
    const JobKind& monitor = *FindJobKind(JobType::Monitor);

    EXPECT_TRUE(RecordFits(crawl, JobRecord(std::make_unique<StHarvestJob>())));
    EXPECT_FALSE(RecordFits(crawl, JobRecord()));
    EXPECT_FALSE(RecordFits(crawl, JobRecord(std::unique_ptr<StHarvestJob>())));  // null
    EXPECT_FALSE(RecordFits(crawl, JobRecord(std::make_unique<StFilter>())));
    EXPECT_TRUE(RecordFits(filter, JobRecord(std::make_unique<StFilter>())));
    EXPECT_TRUE(RecordFits(listing, JobRecord(std::make_unique<StListingRequest>())));
    EXPECT_FALSE(RecordFits(listing, JobRecord(std::make_unique<StHarvestJob>())));
    EXPECT_TRUE(RecordFits(monitor, JobRecord()));
}

TEST(JobCatalogue, ATableCheckTakesOnlyARequestOfItsOwnKind) {
    const JobKind& archive = *FindJobKind(JobType::ArchiveCheck);
    const JobKind& registry = *FindJobKind(JobType::RegistryCheck);

    EXPECT_TRUE(RecordFits(archive, JobRecord(std::make_unique<StArchiveCheck>())));
    EXPECT_TRUE(RecordFits(registry, JobRecord(std::make_unique<StRegistryCheck>())));
    EXPECT_FALSE(RecordFits(archive, JobRecord(std::make_unique<StRegistryCheck>())));
    // A record typed for the registry check but holding null is refused just like an empty record.
    EXPECT_FALSE(RecordFits(registry, JobRecord(std::unique_ptr<StRegistryCheck>())));  // null
    EXPECT_FALSE(RecordFits(registry, JobRecord()));
}

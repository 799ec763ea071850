#pragma once
// The job catalogue: for each job type its class, its name for the log and the record it
// reads. A new kind of job is one class and one row here.

#include <memory>

#include "jobs/JobRecord.h"
#include "jobs/JobType.h"

class CJobThread;

// Which alternative of JobRecord::Data a job reads.
enum class JobRecordKind { None, Job, Filter, ListingRequest, RegistryCheck };

struct JobKind {
    JobType type;
    const char* name;  // the class name, for the log
    JobRecordKind record;
    std::unique_ptr<CJobThread> (*create)();
};

// The catalogue's row for `type`; null for a number it does not hold.
const JobKind* FindJobKind(JobType type);

// A new, not yet started job of the given type; null for a type the catalogue does not hold.
std::unique_ptr<CJobThread> CreateJob(JobType type);

// True when `record` carries what a job of `kind` reads (a job that reads no record takes any).
bool RecordFits(const JobKind& kind, const JobRecord& record);

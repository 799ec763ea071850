#pragma once
// The job catalogue: for each job type its class, its name for the log and the record it
// reads. A new kind of job is one class, one JobType value and one row here (and, when it
// reads a record of a new kind, that record added to JobRecord::Data). A check over the rows
// of a table also says here how its start prepares it, so that the document starts it with no
// code of its own (CVexmoorDoc::StartTableJob).

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "jobs/JobRecord.h"
#include "jobs/JobType.h"

class CJobThread;
struct ServicesConfig;

// The index in JobRecord::Data of the record `T` (held as std::unique_ptr<T>, or as a
// std::unique_ptr<TableJobRequest> for a kind of that); 0, the empty alternative, for void: a
// job that reads no record.
template <typename T, typename Data = JobRecord::Data>
struct RecordIndex;
template <typename T, typename... Held>
struct RecordIndex<T, std::variant<Held...>> {
    using Stored = std::conditional_t<std::is_base_of_v<TableJobRequest, T>, TableJobRequest, T>;
    static constexpr std::size_t value = [] {
        if constexpr (std::is_void_v<T>) {
            return std::size_t{0};
        } else {
            constexpr bool match[] = {std::is_same_v<Held, std::unique_ptr<Stored>>...};
            for (std::size_t i = 0; i < sizeof...(Held); ++i) {
                if (match[i]) {
                    return i;
                }
            }
            return sizeof...(Held);
        }
    }();
    static_assert(value < sizeof...(Held), "the record is not an alternative of JobRecord::Data");
};

// What the start of a check over the rows of a table needs from its job class `Job`:
//   static constexpr const char* kCheckedColumn;  // the DomainFacts column a checked row has a
//                                                  // value in; null: any facts row counts
//   static constexpr int kMaxThreads;              // 0: as many as the setting allows
//   static bool Prepare(Record&, const ServicesConfig&, std::string& error);
// where Record is its request, a TableJobRequest. Prepare fills in what the record takes from
// services.ini and the install folder, once for the start; false, with the reason, when the
// check cannot run. Each thread gets a Clone.
struct TableJob {
    const char* checkedColumn;
    int maxThreads;
    bool (*prepare)(JobRecord::Data& record, const ServicesConfig& services, std::string& error);
    bool (*holds)(const JobRecord::Data& record);  // the request is of the job's own kind
};

struct JobKind {
    JobType type;
    const char* name;    // the class name, for the log
    std::size_t record;  // RecordIndex of the record it reads
    std::unique_ptr<CJobThread> (*create)();
    const TableJob* table = nullptr;  // set for a check over the rows of a table
};

// The catalogue's row for `type`; null for a number it does not hold.
const JobKind* FindJobKind(JobType type);

// A new, not yet started job of the given type; null for a type the catalogue does not hold.
std::unique_ptr<CJobThread> CreateJob(JobType type);

// True when `record` carries what a job of `kind` reads (a job that reads no record takes any;
// a check over a table's rows takes only a request of its own kind).
bool RecordFits(const JobKind& kind, const JobRecord& record);

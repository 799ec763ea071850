#pragma once
// The registry check: for each domain of its start's work list, the DNS screen (an NS query,
// many in flight) and the registry's own RDAP answer, classified into one status with its
// dates and registrar; the facts and RegAvailable go to the database as queue commands. Every
// thread of a start takes domains from the same list, a handful at a time.

#include <string>

#include "jobs/CJobThread.h"

struct ServicesConfig;
struct StRegistryCheck;

class CRegistryCheck : public CJobThread {
  public:
    const char* ClassName() const override { return "CRegistryCheck"; }

    // Its start, as the catalogue's TableJob reads it: a row with facts of any kind has been
    // checked; the bootstrap is read once for all threads of a start (false with the reason
    // when it cannot be).
    static constexpr const char* kCheckedColumn = nullptr;
    static constexpr int kMaxThreads = 0;
    static bool Prepare(StRegistryCheck& request, const ServicesConfig& services,
                        std::string& error);

    // Domains a thread holds at most: screened by DNS together, then asked about server by
    // server, the list read again once half of them are done.
    static constexpr int kScreenBatch = 32;

  protected:
    void DoJob() override;
};

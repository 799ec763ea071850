#pragma once
// The archive check: for each domain of its start's work list, the web archive's captures of
// the whole registrable domain, one a day, read from its capture index page by page (following
// resume keys), summed up as first, last, last answered with 200, days with a capture and
// those days per year; the facts go to the database as a queue command. Every request waits
// for its turn at the shared rate limiter and honours the archive's 429s.

#include <string>

#include "jobs/CJobThread.h"

struct ServicesConfig;
struct StArchiveCheck;

class CArchiveCheck : public CJobThread {
  public:
    const char* ClassName() const override { return "CArchiveCheck"; }

    // Its start, as the catalogue's TableJob reads it: a row is checked once the archive's
    // facts of it are stored, and the archive is one host with a pace of its own, so more
    // threads than a few only wait.
    static constexpr const char* kCheckedColumn = "ArchiveChecked";
    static constexpr int kMaxThreads = 4;
    static bool Prepare(StArchiveCheck& request, const ServicesConfig& services,
                        std::string& error);

  protected:
    void DoJob() override;
};
